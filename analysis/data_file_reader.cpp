#include "analysis/data_file_reader.h"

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
#include "engine/lanes.h"
#include "engine/message.h"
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
// four, the last two and how many there are. Held in place, so a line costs
// no allocation.
class Tokens {
public:
    explicit Tokens(std::string_view line) {
        // A bit per byte, 64 bytes at a time: words start and end where the
        // bits change, found without a branch per byte. The last two words
        // are kept as offsets in locals, so the loop stays in registers.
        bool in_word = false;  // the byte before the block is no blank
        std::size_t start = 0, count = 0;
        std::size_t last_start = 0, last_end = 0, before_start = 0, before_end = 0;
        const auto add = [&](std::size_t end) {
            if (count < first_.size()) first_[count] = line.substr(start, end - start);
            before_start = last_start;
            before_end = last_end;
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
        before_last_ = line.substr(before_start, before_end - before_start);
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    // One of the first four or the last two.
    std::string_view operator[](std::size_t i) const {
        if (i + 1 == count_) return last_;
        if (i + 2 == count_) return before_last_;
        return first_[i];
    }
    std::string_view back() const { return last_; }

private:
    std::array<std::string_view, 4> first_{};
    std::string_view last_, before_last_;
    std::size_t count_ = 0;
};

// The ratio column: a first word over ffffffff, cut to eight decimals.
std::optional<double> Ratio(std::string_view t) {
    const std::size_t point = t.find('.');
    if (point == std::string_view::npos || point > 1 || t.size() - point - 1 != 8) return std::nullopt;
    if (point == 1 && (t[0] != '0' && t[0] != '1')) return std::nullopt;
    if (!AllDigits(t.substr(point + 1))) return std::nullopt;
    std::uint64_t fraction = 0;
    std::from_chars(t.data() + point + 1, t.data() + t.size(), fraction);
    return (point == 1 ? t[0] - '0' : 0) + static_cast<double>(fraction) / 1e8;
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
    if (rest.starts_with(' ') && rest.size() > 1 && rest[1] >= '0' && rest[1] <= '9') {
        rest.remove_prefix(1);
        const std::size_t end = rest.find(' ');
        const auto nonce = Whole(rest.substr(0, end));
        if (!nonce || end == std::string_view::npos) return Other(std::string(kUnreadable));
        p.header.nonce = nonce;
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

}  // namespace

ParsedLine ParseDataFileLine(std::string_view line) {
    if (line.empty()) return Other("an empty line");
    if (line.starts_with("Nonce ")) return ParseHeader(line);
    const Tokens t(line);
    if (t.empty() || !AllDigits(t[0])) return Other("neither a header nor a block record");
    // Block number, nonce (none for the message alone), number, first word.
    std::size_t word_at = 0;
    if (t.size() > 3 && AllDigits(t[1]) && AllDigits(t[2]) && HexWord::is_hex_word(t[3]))
        word_at = 3;
    else if (t.size() > 2 && AllDigits(t[1]) && HexWord::is_hex_word(t[2]))
        word_at = 2;
    else if (t.size() > 1 && HexWord::is_hex_word(t[1]))
        return Other("a record without its block number or nonce (an old layout): it cannot be checked");
    else if (t.size() < 4 && line.size() < 30)
        return Other("a torn line: a record cut short before its first word");
    else
        return Other("neither a header nor a block record");

    ParsedLine p;
    BlockRecordColumns& r = p.record;
    const auto block = Whole(t[0]);
    const auto number = Whole(t[word_at - 1]);
    std::optional<std::uint64_t> nonce;
    if (word_at == 3) nonce = Whole(t[1]);
    if (!block || (word_at == 3 && !nonce) || !number || *number > 4294967295u)
        return Other("numbers run together (an old layout): the block number, nonce and number cannot be told apart");
    r.block = *block;
    r.nonce = nonce;
    r.number = static_cast<std::uint32_t>(*number);
    r.word = HexWord::parse(t[word_at])->value();

    // Then time and elapsed seconds (both blank below one second), seconds
    // per hash, per block, two volumes (which run together once they outgrow
    // their columns), hashes, ratio: five to eight blank-separated columns.
    const std::size_t tail = t.size() - word_at - 1;
    if (line.find("Nonce ") != std::string_view::npos)
        return Other("a glued line: a record with a header after it on the same line");
    if (tail > 8) return Other("a glued line: a record with more after it on the same line");
    const auto ratio = tail >= 5 ? Ratio(t.back()) : std::nullopt;
    if (tail < 5 || !ratio) return Other("a torn line: a record cut short");
    const auto hashes = Whole(t[t.size() - 2]);
    if (!hashes) return Other("a torn line: a record cut short");
    r.hashes = *hashes;
    // The hashes column is nonce + 2 (1 for the message alone), kept exact up
    // to 2^53 like the nonce itself.
    const std::uint64_t expected = nonce ? *nonce + 2 : 1;
    if (r.hashes != expected && (expected < (std::uint64_t{1} << 53) || r.hashes + 4 < expected))
        return Other("the hashes column " + std::to_string(r.hashes) + " does not follow the nonce (" +
                     std::to_string(expected) + " expected): a torn or glued line");
    if (r.number != r.word)
        return Other("its number " + std::to_string(r.number) + " is not its first word " +
                     std::string(HexWord::from_value(r.word).text()) + " (" + std::to_string(r.word) + ")");
    const double exact = r.number / 4294967295.0;
    if (std::fabs(*ratio - exact) > 2e-8)
        return Other("its ratio column " + std::string(t.back()) + " is not its number over ffffffff");
    p.kind = ParsedLine::Kind::Record;
    return p;
}

std::optional<std::uint32_t> RecordFirstWord(std::string_view line) {
    const Tokens t(line.substr(0, 64));
    for (std::size_t i : {std::size_t{3}, std::size_t{2}})
        if (t.size() > i && HexWord::is_hex_word(t[i]) && AllDigits(t[0])) return HexWord::parse(t[i])->value();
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

void DataFileVerifier::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || (hashing_given_ && !hashing_done_); });
        if (quit_) return;
        lock.unlock();
        std::exception_ptr failure;
        try {
            Hash(hashing_);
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

void DataFileVerifier::Feed(std::string_view bytes) {
    totals_.bytes += bytes.size();
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end != std::string_view::npos && partial_size_ == 0) {
            // A whole line in the buffer is read where it is.
            ++totals_.lines;
            Line(piece.substr(0, kLongestLine), piece.size(), !piece.empty() && piece.back() == '\r', totals_.lines,
                 true);
            bytes.remove_prefix(end + 1);
            continue;
        }
        if (!piece.empty()) {
            if (partial_.size() < kLongestLine) partial_.append(piece.substr(0, kLongestLine - partial_.size()));
            partial_size_ += piece.size();
            last_was_cr_ = piece.back() == '\r';
        }
        if (end == std::string_view::npos) break;
        ++totals_.lines;
        Line(partial_, partial_size_, last_was_cr_, totals_.lines, true);
        partial_.clear();
        partial_size_ = 0;
        last_was_cr_ = false;
        bytes.remove_prefix(end + 1);
    }
}

void DataFileVerifier::Finish() {
    if (partial_size_ > 0) {
        ++totals_.lines;
        Line(partial_, partial_size_, last_was_cr_, totals_.lines, false);
        partial_.clear();
        partial_size_ = 0;
    }
    if (stretch_ && stretch_records_ == 0) AddFinding(stretch_line_, "a header without records");
    Flush();
    Settle();
}

void DataFileVerifier::Line(std::string_view line, std::uint64_t size, bool cr, std::uint64_t number, bool ended) {
    if (cr) {
        if (line.size() == size) line.remove_suffix(1);
        --size;
    }
    if (size > kLongestLine) {
        AddFinding(number, "a line of " + GroupedNumber(static_cast<double>(size)) +
                               " bytes, longer than any header or record");
        return;
    }
    const ParsedLine p = ParseDataFileLine(line);
    if (p.kind == ParsedLine::Kind::Header) {
        if (stretch_ && stretch_records_ == 0) AddFinding(stretch_line_, "a header without records");
        Flush();
        ++totals_.stretches;
        stretch_ = p.header;
        stretch_line_ = number;
        stretch_records_ = 0;
        last_block_.reset();
        pending_.stretch = CheckedStretch{number, totals_.stretches, *stretch_};
        Add({number, Pending::Kind::Stretch, {}, {}});
        if (!ended) AddFinding(number, "the last line has no line end: the file was cut while it was written");
        return;
    }
    if (p.kind == ParsedLine::Kind::Other) {
        std::string text = p.problem;
        if (!ended && text.starts_with("a torn line"))
            text += " (the last line, without its line end: the file may still be being written)";
        AddFinding(number, text + ": \"" + ShownText(line) + "\"");
        return;
    }
    ++totals_.records;
    CheckedRecord r;
    r.line = number;
    r.stretch = stretch_ ? totals_.stretches : 0;
    r.columns = p.record;
    if (!stretch_) {
        AddFinding(number, "a record before any header: its message is unknown");
        Add({number, Pending::Kind::Record, r, {}});
        return;
    }
    ++stretch_records_;
    if (stretch_records_ == 1 && stretch_->nonce != r.columns.nonce) {
        AddFinding(number, "the stretch's first record is not at the header's nonce");
    }
    if (last_block_ && r.columns.block != *last_block_ + 1)
        AddFinding(number, "block number " + std::to_string(r.columns.block) + " does not follow " +
                               std::to_string(*last_block_));
    last_block_ = r.columns.block;
    Add({number, Pending::Kind::Record, r, {}});
}

void DataFileVerifier::AddFinding(std::uint64_t line, std::string text) {
    ++totals_.findings;
    Add({line, Pending::Kind::Finding, {}, std::move(text)});
}

void DataFileVerifier::Add(Pending p) {
    if (p.kind == Pending::Kind::Record) ++pending_.records;
    pending_.events.push_back(std::move(p));
    if (pending_.records >= kBatchRecords || pending_.events.size() >= kBatchEvents) Flush();
}

void DataFileVerifier::Flush() {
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
                e.record.hashed = HashMessage(stretch_->message)[0].value();
            }
        }
        if (!b.nonces.empty()) b.message = stretch_->message;
    }
    // The batch before comes first.
    Settle();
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
            worker_ = std::thread([this] { Work(); });
        return;
    }
    Hash(b);
    Emit(b);
    b.clear();
}

void DataFileVerifier::Hash(Batch& b) {
    b.digests.resize(b.nonces.size());
    if (!b.nonces.empty()) HashNonceListLanes(b.message, b.nonces.data(), b.nonces.size(), b.digests.data());
    for (std::size_t k = 0; k < b.at.size(); ++k) b.events[b.at[k]].record.hashed = b.digests[k][0].value();
}

void DataFileVerifier::Settle() {
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        if (!hashing_given_) return;
        wake_.wait(lock, [this] { return hashing_done_; });
        hashing_given_ = false;
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
    Emit(hashing_);
    hashing_.clear();
}

void DataFileVerifier::Emit(Batch& b) {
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
                                                   std::string(HexWord::from_value(r.columns.word).text()) +
                                                   ", but message and nonce give " +
                                                   std::string(HexWord::from_value(r.hashed).text())});
            }
            if (listener_.record) listener_.record(r);
            break;
        }
        }
    }
}

std::string DataFileVerifier::Summary() const {
    std::string text = GroupedNumber(static_cast<double>(totals_.records)) +
                       (totals_.records == 1 ? " record in " : " records in ") +
                       GroupedNumber(static_cast<double>(totals_.stretches)) +
                       (totals_.stretches == 1 ? " stretch: " : " stretches: ");
    if (totals_.findings == 0) return text + (totals_.records == 0 ? "nothing to check" : "all match");
    return text + GroupedNumber(static_cast<double>(totals_.findings)) +
           (totals_.findings == 1 ? " finding" : " findings");
}

}  // namespace talvoren::analysis
