#include "analysis/data_file_reader.h"

#include <pthread.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "analysis/expectation.h"
#include "display/display.h"
#include "engine/lanes.h"
#include "engine/message.h"
#include "engine/record.h"
#include "engine/search.h"
#include "engine/search_input.h"
#include "hexword/hexword.h"

namespace talvoren::analysis {

namespace {

bool AllDigits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::uint64_t> Whole(std::string_view t) {
    if (!AllDigits(t) || t.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// The blank-separated words of a line, as the parser reads them: the first
// twelve (a record has at most twelve), the last and how many there are. Held
// in place, so a line costs no allocation.
class Tokens {
public:
    explicit Tokens(std::string_view line) {
        // A bit per byte, 64 bytes at a time: words start and end where the
        // bits change, found without a branch per byte. The last two words
        // is kept as offsets in locals, so the loop stays in registers.
        bool in_word = false;  // the byte before the block is no blank
        std::size_t start = 0, count = 0;
        std::size_t last_start = 0, last_end = 0;
        const auto add = [&](std::size_t end) {
            if (count < first_.size()) first_[count] = line.substr(start, end - start);
            last_start = start;
            last_end = end;
            ++count;
        };
        for (std::size_t base = 0; base < line.size(); base += 64) {
            const std::size_t n = std::min<std::size_t>(64, line.size() - base);
            std::uint64_t filled = 0;  // bit i: byte base + i is no blank
            for (std::size_t i = 0; i < n; ++i) filled |= std::uint64_t{line[base + i] != ' '} << i;
            const std::uint64_t before = (filled << 1) | (in_word ? 1u : 0u);
            const std::uint64_t starts = filled & ~before;
            // Past a short last block the bits are clear: a word running to
            // the line's end ends at bit n.
            std::uint64_t changes = starts | (~filled & before);
            while (changes != 0) {
                const auto i = static_cast<std::size_t>(std::countr_zero(changes));
                changes &= changes - 1;
                if ((starts >> i) & 1)
                    start = base + i;
                else
                    add(base + i);
            }
            in_word = n == 64 && (filled >> 63) != 0;
        }
        if (in_word) add(line.size());
        count_ = count;
        last_ = line.substr(last_start, last_end - last_start);
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // One of the first twelve, or the last.
    std::string_view operator[](std::size_t i) const {
        if (i + 1 == count_) return last_;
        return i < first_.size() ? first_[i] : std::string_view{};
    }
    // Counted from the end: 1 is the last.
    std::string_view fromEnd(std::size_t i) const { return (*this)[count_ - i]; }
    std::string_view back() const { return last_; }

private:
    std::array<std::string_view, 12> first_{};
    std::string_view last_;
    std::size_t count_ = 0;
};

// The ratio column's shape: a point and eight decimals, one digit 0 or 1 or
// none before the point.
bool RatioShape(std::string_view t) {
    const std::size_t point = t.find('.');
    if (point == std::string_view::npos || point > 1 || t.size() - point - 1 != 8) return false;
    if (point == 1 && (t[0] != '0' && t[0] != '1')) return false;
    return AllDigits(t.substr(point + 1));
}

std::string_view Trimmed(std::string_view t) {
    const std::size_t at = t.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string_view{} : t.substr(at);
}

// The ratio column the record writes for a first word: word / ffffffff with
// eight decimals cut. The digits follow from whole numbers unless the cut
// falls so near a decimal step that the writer's rounding to 15 significant
// digits could carry over it; then the writer's own formatting decides.
std::string RatioText(std::uint32_t word) {
    constexpr std::uint64_t kMax = 4294967295u;
    const std::uint64_t scaled = std::uint64_t{word} * 100000000u;
    const std::uint64_t eighths = scaled / kMax, rest = scaled % kMax;
    // Below 1E-4 the writer's digits come from an exponent form, with a 0
    // before the point.
    if (eighths <= 10000u || eighths >= 100000000u || rest < kMax / 1000000u || rest > kMax - kMax / 1000000u)
        return std::string(Trimmed(MaskFormat(static_cast<double>(word) / kMaxWord, "##.########")));
    char text[9] = {'.'};
    std::uint64_t digits = eighths;
    for (std::size_t i = 8; i >= 1; --i, digits /= 10) text[i] = static_cast<char>('0' + digits % 10);
    return std::string(text, 9);
}

// A number as NumberText writes it, without its blank: "-3", "2.5", ".1",
// "1E+16".
std::optional<double> NumberWord(std::string_view t) {
    std::size_t i = 0, digits = 0;
    const auto skip_digits = [&] {
        std::size_t n = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++n;
        return n;
    };
    if (i < t.size() && t[i] == '-') ++i;
    digits += skip_digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        const std::size_t fraction = skip_digits();
        if (fraction == 0) return std::nullopt;
        digits += fraction;
    }
    if (digits == 0) return std::nullopt;
    if (i < t.size() && t[i] == 'E') {
        ++i;
        if (i == t.size() || (t[i] != '+' && t[i] != '-')) return std::nullopt;
        ++i;
        if (skip_digits() == 0) return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

// A nonce as the search writes it: plain digits up to the last exact nonce
// without a leading zero, or (typed in the windows) the text NonceText gives
// a negative or fractional number.
struct NonceWord {
    std::optional<std::uint64_t> whole;
    double value = -1;
};
std::optional<NonceWord> ReadNonceWord(std::string_view t) {
    NonceWord n;
    if (AllDigits(t)) {
        const auto v = Whole(t);
        if (!v || (t.size() > 1 && t[0] == '0') || !IsExactNonce(*v)) return std::nullopt;
        n.whole = v;
        n.value = static_cast<double>(*v);
        return n;
    }
    const auto v = NumberWord(t);
    if (!v || Trimmed(NonceText(*v)) != t) return std::nullopt;
    n.value = *v;
    return n;
}

// Digits only: the time columns and the volumes, whole numbers as the masks
// write them.
bool WholeShape(std::string_view t) { return AllDigits(t); }
// Digits, a point and four decimals: seconds per hash and per block.
bool SecondsShape(std::string_view t) {
    const std::size_t point = t.find('.');
    return point != std::string_view::npos && t.size() - point - 1 == 4 &&
           (point == 0 || AllDigits(t.substr(0, point))) && AllDigits(t.substr(point + 1));
}

ParsedLine Other(std::string problem) {
    ParsedLine p;
    p.problem = std::move(problem);
    return p;
}

ParsedLine ParseHeader(std::string_view line) {
    // "Nonce " & NonceText & " Limit" & NumberText(Limit) & " Msg " & message
    constexpr std::string_view kUnreadable = "a header that cannot be read (\"Nonce  N Limit L Msg M\" expected)";
    std::string_view rest = line.substr(6);
    ParsedLine p;
    p.kind = ParsedLine::Kind::Header;
    if (!rest.starts_with(" Limit")) {
        // A nonce from 0 up has its blank; a negative one its sign instead.
        const bool blank = rest.starts_with(' ');
        if (blank) rest.remove_prefix(1);
        const std::size_t end = rest.find(' ');
        if (end == std::string_view::npos) return Other(std::string(kUnreadable));
        const auto nonce = ReadNonceWord(rest.substr(0, end));
        if (!nonce || blank != (nonce->value >= 0)) return Other(std::string(kUnreadable));
        p.header.nonce = nonce->whole;
        p.header.nonce_value = nonce->value;
        p.header.nonce_text = std::string(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    if (!rest.starts_with(" Limit")) return Other(std::string(kUnreadable));
    rest.remove_prefix(6);
    const bool negative = rest.starts_with('-');
    if (!negative && !rest.starts_with(' ')) return Other(std::string(kUnreadable));
    rest.remove_prefix(1);
    const std::size_t end = rest.find(' ');
    const auto limit = Whole(rest.substr(0, end));
    if (!limit || *limit > 4294967295u || end == std::string_view::npos) return Other(std::string(kUnreadable));
    p.header.limit = negative ? -static_cast<std::int64_t>(*limit) : static_cast<std::int64_t>(*limit);
    rest.remove_prefix(end);
    if (!rest.starts_with(" Msg ")) return Other(std::string(kUnreadable));
    p.header.message = std::string(rest.substr(5));
    return p;
}

std::string NotANumber(const char* column, std::string_view text) {
    return std::string("its ") + column + " column \"" + ShownText(text) + "\" is not a number";
}

}  // namespace

ParsedLine ParseDataFileLine(std::string_view line) {
    if (line.empty()) return Other("an empty line");
    if (line.starts_with("Nonce ")) return ParseHeader(line);
    const Tokens t(line);
    if (t.empty() || !AllDigits(t[0])) return Other("neither a header nor a block record");
    // Block number, nonce (none for the message alone), number, first word.
    const auto nonce_like = [](std::string_view w) {
        return !w.empty() && (AllDigits(w) || NumberWord(w).has_value());
    };
    std::size_t word_at = 0;
    if (t.size() > 3 && nonce_like(t[1]) && AllDigits(t[2]) && HexWord::isHexWord(t[3]))
        word_at = 3;
    else if (t.size() > 2 && AllDigits(t[1]) && HexWord::isHexWord(t[2]))
        word_at = 2;
    else if (t.size() > 1 && HexWord::isHexWord(t[1]))
        return Other("a record without its block number or nonce (an old layout): it cannot be checked");
    else if (t.size() < 4 && line.size() < 30)
        return Other("a torn line: a record cut short before its first word");
    else
        return Other("neither a header nor a block record");

    ParsedLine p;
    BlockRecordColumns& r = p.record;
    const auto block = Whole(t[0]);
    const auto number = Whole(t[word_at - 1]);
    std::optional<NonceWord> nonce;
    if (word_at == 3) {
        nonce = ReadNonceWord(t[1]);
        if (!nonce && (!AllDigits(t[1]) || Whole(t[1])))
            return Other("its nonce \"" + ShownText(t[1]) + "\" is not written as the search writes a nonce");
    }
    if (!block || (word_at == 3 && !nonce) || !number || *number > 4294967295u)
        return Other("numbers run together (an old layout): the block number, nonce and number cannot be told apart");
    r.block = *block;
    if (nonce) {
        r.nonce = nonce->whole;
        r.nonce_value = nonce->value;
        r.nonce_text = std::string(t[1]);
    }
    r.number = static_cast<std::uint32_t>(*number);
    r.word = HexWord::parse(t[word_at])->value();

    // Then time and elapsed seconds (both blank below one second), seconds
    // per hash, per block, two volumes (which ran together in older files),
    // hashes, ratio: five to eight blank-separated columns.
    const std::size_t tail = t.size() - word_at - 1;
    if (line.find("Nonce ") != std::string_view::npos)
        return Other("a glued line: a record with a header after it on the same line");
    if (tail > 8) return Other("a glued line: a record with more after it on the same line");
    if (tail < 5 || !RatioShape(t.back())) return Other("a torn line: a record cut short");
    // The hashes column is nonce + 2 (1 for the message alone), exact for
    // every nonce the search counts exactly; a whole nonce's column is its
    // digits, others (-1 for a nonce typed as -3) take the writer's mask.
    const std::string_view hashes_text = t.fromEnd(2);
    const std::string expected = r.nonce             ? std::to_string(*r.nonce + 2)
                                 : nonce.has_value() ? std::string(Trimmed(HashesColumn(r.nonce_value)))
                                                     : std::string("1");
    if (hashes_text != expected) {
        if (!NumberWord(hashes_text)) return Other(NotANumber("hashes", hashes_text));
        return Other("the hashes column " + std::string(hashes_text) + " does not follow the nonce (" + expected +
                     " expected): a torn or glued line");
    }
    r.hashes = Whole(hashes_text).value_or(0);
    if (r.number != r.word)
        return Other("its number " + std::to_string(r.number) + " is not its first word " +
                     std::string(HexWord::fromValue(r.word).text()) + " (" + std::to_string(r.word) + ")");
    const std::string ratio = RatioText(r.word);
    if (t.back() != ratio)
        return Other("its ratio column " + std::string(t.back()) + " is not its number over ffffffff (" + ratio + ")");

    // The columns between: every one a number as its mask writes it.
    RecordTexts& x = p.texts;
    const bool apart = tail >= 6;
    x.volume = t.fromEnd(apart ? 4 : 3);
    x.average_volume = apart ? t.fromEnd(3) : std::string_view{};
    x.seconds_per_block = t.fromEnd(apart ? 5 : 4);
    x.seconds_per_hash = t.fromEnd(apart ? 6 : 5);
    if (!WholeShape(x.average_volume) && apart) return Other(NotANumber("average volume", x.average_volume));
    if (!WholeShape(x.volume)) return Other(NotANumber("volume", x.volume));
    if (!SecondsShape(x.seconds_per_block)) return Other(NotANumber("seconds per block", x.seconds_per_block));
    if (!SecondsShape(x.seconds_per_hash)) return Other(NotANumber("seconds per hash", x.seconds_per_hash));
    for (std::size_t i = word_at + 1; i + (apart ? 6 : 5) < t.size(); ++i)
        if (!WholeShape(t[i])) return Other(NotANumber("time", t[i]));
    p.kind = ParsedLine::Kind::Record;
    return p;
}

std::optional<std::uint32_t> RecordFirstWord(std::string_view line) {
    const Tokens t(line.substr(0, 64));
    for (std::size_t i : {std::size_t{3}, std::size_t{2}})
        if (t.size() > i && HexWord::isHexWord(t[i]) && AllDigits(t[0])) return HexWord::parse(t[i])->value();
    return std::nullopt;
}

std::string ShownText(std::string_view text, std::size_t limit) {
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

namespace {
// Enough records for every lane many times over, and a bounded wait.
constexpr std::size_t kBatchRecords = 4096;
constexpr std::size_t kBatchEvents = 16384;
}  // namespace

DataFileVerifier::DataFileVerifier(Listener listener)
    : listener_(std::move(listener)), second_thread_(std::thread::hardware_concurrency() > 1) {
    partial_.reserve(256);
}

DataFileVerifier::~DataFileVerifier() {
    if (!worker_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void DataFileVerifier::work() {
    // Signals go to the reading thread, whose read they interrupt.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || (hashing_given_ && !hashing_done_); });
        if (quit_) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            hashBatch(hashing_);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        failure_ = failure;
        hashing_done_ = true;
        wake_.notify_one();
    }
}

void DataFileVerifier::Batch::clear() {
    events.clear();
    records = 0;
    stretch.reset();
}

namespace {
// How much of a line is kept: its first bytes tell a header.
std::size_t LineCap(std::string_view start) { return start.starts_with("Nonce ") ? kLongestHeader : kLongestLine; }
}  // namespace

void DataFileVerifier::feed(std::string_view bytes) {
    totals_.bytes += bytes.size();
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end != std::string_view::npos && partial_size_ == 0) {
            // A whole line in the buffer is read where it is.
            ++totals_.lines;
            takeLine(piece.substr(0, LineCap(piece)), piece.size(), !piece.empty() && piece.back() == '\r',
                     totals_.lines, true);
            bytes.remove_prefix(end + 1);
            continue;
        }
        if (!piece.empty()) {
            // The first kLongestLine bytes, and more once they tell a header.
            const std::size_t first = std::min(piece.size(), kLongestLine - std::min(kLongestLine, partial_.size()));
            partial_.append(piece.substr(0, first));
            const std::size_t cap = LineCap(partial_);
            if (cap > partial_.size()) partial_.append(piece.substr(first, cap - partial_.size()));
            partial_size_ += piece.size();
            last_was_cr_ = piece.back() == '\r';
        }
        if (end == std::string_view::npos) break;
        ++totals_.lines;
        takeLine(partial_, partial_size_, last_was_cr_, totals_.lines, true);
        clearPartial();
        bytes.remove_prefix(end + 1);
    }
}

void DataFileVerifier::clearPartial() {
    partial_.clear();
    // A long header's room is given back.
    if (partial_.capacity() > 2 * kLongestLine) partial_.shrink_to_fit();
    partial_size_ = 0;
    last_was_cr_ = false;
}

void DataFileVerifier::stop() {
    flush();
    settle();
}

void DataFileVerifier::finish() {
    if (partial_size_ > 0) {
        ++totals_.lines;
        takeLine(partial_, partial_size_, last_was_cr_, totals_.lines, false);
        clearPartial();
    }
    if (stretch_ && stretch_records_ == 0) addFinding(stretch_line_, "a header without records");
    flush();
    settle();
}

void DataFileVerifier::takeLine(std::string_view line, std::uint64_t size, bool cr, std::uint64_t number, bool ended) {
    if (cr) {
        if (line.size() == size) line.remove_suffix(1);
        --size;
    }
    if (size > LineCap(line)) {
        addFinding(number, "a line of " + GroupedNumber(static_cast<double>(size)) +
                               " bytes, longer than any header or record");
        return;
    }
    const ParsedLine p = ParseDataFileLine(line);
    if (p.kind == ParsedLine::Kind::Header) {
        if (stretch_ && stretch_records_ == 0) addFinding(stretch_line_, "a header without records");
        flush();
        ++totals_.stretches;
        stretch_ = p.header;
        stretch_line_ = number;
        stretch_records_ = 0;
        last_block_.reset();
        pending_.stretch = CheckedStretch{number, totals_.stretches, *stretch_};
        add({number, Pending::Kind::Stretch, {}, {}});
        if (!ended) addFinding(number, "the last line has no line end: the file was cut while it was written");
        return;
    }
    if (p.kind == ParsedLine::Kind::Other) {
        // A record may be lost here: the counts after it are not known.
        counted_ = false;
        std::string text = p.problem;
        if (!ended && text.starts_with("a torn line"))
            text += " (the last line, without its line end: the file may still be being written)";
        addFinding(number, text + ": \"" + ShownText(line) + "\"");
        return;
    }
    ++totals_.records;
    CheckedRecord r;
    r.line = number;
    r.stretch = stretch_ ? totals_.stretches : 0;
    r.columns = p.record;
    if (!stretch_) {
        addFinding(number, "a record before any header: its message is unknown");
        add({number, Pending::Kind::Record, r, {}});
        return;
    }
    ++stretch_records_;
    if (stretch_records_ == 1 && stretch_->nonce_text != r.columns.nonce_text)
        addFinding(number, "the stretch's first record is not at the header's nonce");
    if (last_block_ && r.columns.block != *last_block_ + 1)
        addFinding(number, "block number " + std::to_string(r.columns.block) + " does not follow " +
                               std::to_string(*last_block_));
    last_block_ = r.columns.block;
    checkAgainstStretch(p, number);
    add({number, Pending::Kind::Record, r, {}});
}

namespace {

std::string NonceShown(double nonce) {
    return nonce == -1 ? std::string("(the message alone)") : std::string(Trimmed(NonceText(nonce)));
}

// A whole-number mask's text of value: digits of its whole part, as
// MaskFormat writes them. Below 10^15 a whole number is its digits; else it
// rounds to 15 significant digits (as to_chars does) before the fraction is
// cut, so these digits are made here the same way, without its strings.
std::string WholeColumn(double value) {
    if (!(value >= 1) || !std::isfinite(value)) return std::string(Trimmed(MaskFormat(value, "############")));
    char digits[40];
    if (value < 1e15 && value == std::floor(value)) {
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(value)).ptr;
        return std::string(digits, end);
    }
    const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, 14).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);
    std::string whole = std::string(1, text[0]) + std::string(text.substr(2, e - 2));
    if (exponent >= 14) return whole + std::string(static_cast<std::size_t>(exponent) - 14, '0');
    whole.resize(static_cast<std::size_t>(exponent) + 1);
    return whole;
}

}  // namespace

void DataFileVerifier::checkAgainstStretch(const ParsedLine& p, std::uint64_t number) {
    const BlockRecordColumns& c = p.record;
    const auto word = static_cast<double>(c.word);
    bool sequence_starts = false;
    if (stretch_records_ == 1) {
        // What came before the stretch is unknown, except where its first
        // record is the first block of a count (block 1: the first hash).
        counted_ = c.block == 1;
        first_nonce_ = c.nonce_value;
        sequence_starts = c.block == 1;
    } else {
        if (!(c.nonce_value > last_nonce_)) {
            addFinding(number, "nonce " + NonceShown(c.nonce_value) + " does not come after nonce " +
                                   NonceShown(last_nonce_) + ": nonces increase within a stretch");
            counted_ = false;
        } else if (minimum_ == 0 &&
                   std::fabs(c.nonce_value - (last_nonce_ + 1)) > 1e-9 * std::fabs(last_nonce_) + 1e-9) {
            addFinding(number, "the hash after a first word 0 starts a sequence and is always a block, but nonce " +
                                   NonceShown(last_nonce_ + 1) + " has no record");
            counted_ = false;
        }
        sequence_starts = minimum_ == 0;
        if (!sequence_starts && !(word < minimum_))
            addFinding(number, "not a block: its first word " + std::string(HexWord::fromValue(c.word).text()) +
                                   " is not below " + WholeColumn(minimum_) +
                                   ", the lowest first word the header's limit" +
                                   NumberText(static_cast<double>(stretch_->limit)) + " and the record before leave");
    }
    const RecordTexts& x = p.texts;
    if (sequence_starts && (x.seconds_per_hash != "0.0000" || x.seconds_per_block != "0.0000"))
        addFinding(number, "its seconds per hash and per block are not 0 at the first block of a sequence");
    if (counted_) {
        double volume = word;
        if (sequence_starts) {
            blocks_in_sequence_ = 1;
            average_volume_ = word;
        } else {
            // One hash per nonce since the stretch's first, which was hash 1.
            const double hashes = std::round(c.nonce_value - first_nonce_) + 1;
            blocks_in_sequence_ += 1;
            volume = hashes * word;
            average_volume_ = (average_volume_ * (blocks_in_sequence_ - 1) + volume) / blocks_in_sequence_;
        }
        // Where the volumes run together (older files) they are not told apart.
        if (!x.average_volume.empty()) {
            const std::string expected_volume = WholeColumn(volume);
            if (x.volume != expected_volume)
                addFinding(number, "its volume column " + std::string(x.volume) +
                                       " is not the hashes counted times the first word (" + expected_volume + ")");
            const std::string expected_average = WholeColumn(average_volume_);
            if (x.average_volume != expected_average)
                addFinding(number, "its average volume column " + std::string(x.average_volume) +
                                       " is not the average of the sequence's volumes (" + expected_average + ")");
        }
    }
    last_nonce_ = c.nonce_value;
    minimum_ = word < static_cast<double>(stretch_->limit) ? static_cast<double>(stretch_->limit) : word;
}

void DataFileVerifier::addFinding(std::uint64_t line, std::string text) {
    ++totals_.findings;
    add({line, Pending::Kind::Finding, {}, std::move(text)});
}

void DataFileVerifier::add(Pending p) {
    if (p.kind == Pending::Kind::Record) ++pending_.records;
    pending_.events.push_back(std::move(p));
    if (pending_.records >= kBatchRecords || pending_.events.size() >= kBatchEvents) flush();
}

void DataFileVerifier::flush() {
    Batch& b = pending_;
    b.nonces.clear();
    b.at.clear();
    if (stretch_ && b.records > 0) {
        for (std::size_t i = 0; i < b.events.size(); ++i) {
            Pending& e = b.events[i];
            if (e.kind != Pending::Kind::Record || e.record.stretch == 0) continue;
            if (e.record.columns.nonce) {
                b.nonces.push_back(*e.record.columns.nonce);
                b.at.push_back(i);
            } else {
                // The message alone, or a nonce typed as -3 or 2.5: its text follows the message.
                e.record.hashed = HashMessage(stretch_->message + e.record.columns.nonce_text)[0].value();
            }
        }
        if (!b.nonces.empty()) b.message = stretch_->message;
    }
    // The batch before comes first.
    settle();
    if (second_thread_ && b.nonces.size() >= kBatchRecords / 2) {
        std::swap(hashing_, pending_);
        pending_.clear();
        {
            const std::lock_guard lock(mutex_);
            hashing_given_ = true;
            hashing_done_ = false;
        }
        if (worker_.joinable())
            wake_.notify_one();
        else
            worker_ = std::thread([this] { work(); });
        return;
    }
    hashBatch(b);
    passOn(b);
    b.clear();
}

void DataFileVerifier::hashBatch(Batch& b) {
    b.digests.resize(b.nonces.size());
    if (!b.nonces.empty()) HashNonceListLanes(b.message, b.nonces.data(), b.nonces.size(), b.digests.data());
    for (std::size_t k = 0; k < b.at.size(); ++k) b.events[b.at[k]].record.hashed = b.digests[k][0].value();
}

void DataFileVerifier::settle() {
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        if (!hashing_given_) return;
        wake_.wait(lock, [this] { return hashing_done_; });
        hashing_given_ = false;
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
    passOn(hashing_);
    hashing_.clear();
}

void DataFileVerifier::passOn(Batch& b) {
    // Findings of a record's hash come right after the record's own line.
    for (Pending& e : b.events) {
        switch (e.kind) {
        case Pending::Kind::Stretch:
            if (listener_.stretch) listener_.stretch(*b.stretch);
            break;
        case Pending::Kind::Finding:
            if (listener_.finding) listener_.finding({e.line, e.text});
            break;
        case Pending::Kind::Record: {
            CheckedRecord& r = e.record;
            r.verified = r.stretch != 0 && r.hashed == r.columns.word;
            if (r.stretch != 0 && !r.verified) {
                ++totals_.findings;
                if (listener_.finding)
                    listener_.finding({e.line, "the record does not match its hash: first word " +
                                                   std::string(HexWord::fromValue(r.columns.word).text()) +
                                                   ", but message and nonce give " +
                                                   std::string(HexWord::fromValue(r.hashed).text())});
            }
            if (listener_.record) listener_.record(r);
            break;
        }
        }
    }
}

std::string DataFileVerifier::summary() const {
    std::string text = GroupedNumber(static_cast<double>(totals_.records)) +
                       (totals_.records == 1 ? " record in " : " records in ") +
                       GroupedNumber(static_cast<double>(totals_.stretches)) +
                       (totals_.stretches == 1 ? " stretch: " : " stretches: ");
    if (totals_.findings == 0) return text + (totals_.records == 0 ? "nothing to check" : "all match");
    return text + GroupedNumber(static_cast<double>(totals_.findings)) +
           (totals_.findings == 1 ? " finding" : " findings");
}

}  // namespace talvoren::analysis
