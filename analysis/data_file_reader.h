#pragma once
// Reading the data file back: its lines split as they stream in, each line
// told apart as a stretch header, a block record or something else, and every
// record re-hashed from its stretch's message and its nonce. Memory stays the
// same for any file size: lines are held only up to a length no header or
// record reaches, and records wait for their hashes in batches of fixed size.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/message.h"  // Digest
#include "engine/ports.h"

namespace talvoren::analysis {

// A stretch's header: "Nonce  5 Limit 255 Msg I am Orvantis".
struct StretchHeader {
    // The first nonce when it is a whole number from 0 up; none: the message
    // alone, or a nonce typed in the windows as -3 or 2.5 (see nonce_text).
    std::optional<std::uint64_t> nonce;
    std::string nonce_text;   // as written, without its blank; empty: the message alone
    double nonce_value = -1;  // -1: the message alone
    std::int64_t limit = 0;
    std::string message;
};

// The columns of a block record that can be checked.
struct BlockRecordColumns {
    std::uint64_t block = 0;             // block number of the sequence
    std::optional<std::uint64_t> nonce;  // a whole nonce from 0 up; none: see nonce_text
    std::string nonce_text;              // as written; empty: the message alone
    double nonce_value = -1;             // -1: the message alone
    std::uint32_t number = 0;            // the first word as a decimal number
    std::uint32_t word = 0;              // the first word as a hex word
    std::uint64_t hashes = 0;            // the nonce + 2 column
};

// Columns of a record whose values follow from the stretch, as written;
// they point into the line parsed.
struct RecordTexts {
    std::string_view seconds_per_hash, seconds_per_block;
    std::string_view volume, average_volume;  // volume holds both when they run together
};

struct ParsedLine {
    enum class Kind { Header, Record, Other } kind = Kind::Other;
    StretchHeader header;
    BlockRecordColumns record;
    RecordTexts texts;
    std::string problem;  // Other: what is wrong with the line
};

// One line without its line end. A line the writer never writes gets Other
// and the reason: any column that is not a number as the record writes it,
// a number that is not its first word, a hashes column that is not nonce + 2,
// a ratio column other than the text the record writes for its first word.
ParsedLine ParseDataFileLine(std::string_view line);

// The first word of a block record (its hex word column), without checking
// the rest of the line; none for anything else.
std::optional<std::uint32_t> RecordFirstWord(std::string_view line);

// Longest line kept whole; a longer one is reported by its length. A header
// holds the message, which the windows take at any length: headers are kept
// up to a much larger bound.
inline constexpr std::size_t kLongestLine = std::size_t{64} * 1024;
inline constexpr std::size_t kLongestHeader = std::size_t{64} * 1024 * 1024;

struct Finding {
    std::uint64_t line = 0;  // 1-based; 0 for the file as a whole
    std::string text;
};

// A record as checked, for the windows' listing.
struct CheckedRecord {
    std::uint64_t line = 0;
    std::uint64_t stretch = 0;  // 1-based; 0: before any header
    BlockRecordColumns columns;
    bool verified = false;     // the hash gives its first word, and its columns agree
    std::uint32_t hashed = 0;  // first word the message and nonce give (when a stretch is known)
};

struct CheckedStretch {
    std::uint64_t line = 0;
    std::uint64_t index = 0;  // 1-based
    StretchHeader header;
};

struct VerifyTotals {
    std::uint64_t lines = 0;
    std::uint64_t records = 0;
    std::uint64_t stretches = 0;
    std::uint64_t findings = 0;
    std::uint64_t bytes = 0;
};

// Give the file's bytes to feed in pieces of any size, then call finish. Findings,
// stretches and records are reported in line order.
class DataFileVerifier {
public:
    struct Listener {
        std::function<void(const Finding&)> finding;
        std::function<void(const CheckedStretch&)> stretch;
        std::function<void(const CheckedRecord&)> record;
    };
    explicit DataFileVerifier(Listener listener);
    ~DataFileVerifier();
    DataFileVerifier(const DataFileVerifier&) = delete;
    DataFileVerifier& operator=(const DataFileVerifier&) = delete;

    void feed(std::string_view bytes);
    // The last line, if it has no line end, and every record still waiting.
    void finish();
    // Stops early (a signal): the records read so far are hashed and their
    // findings passed on; a line not yet ended is left unread.
    void stop();

    const VerifyTotals& totals() const { return totals_; }

    // "12,418 records in 37 stretches: all match", or the count of findings.
    std::string summary() const;
    // The number of the last line read whole.
    std::uint64_t lastLine() const { return totals_.lines; }

private:
    struct Pending {
        std::uint64_t line;
        enum class Kind { Stretch, Record, Finding } kind;
        CheckedRecord record;
        std::string text;  // the finding
    };
    // Events of one stretch in line order, with what their records' hashes need.
    struct Batch {
        std::vector<Pending> events;
        std::size_t records = 0;
        std::optional<CheckedStretch> stretch;  // for a Stretch event
        std::string message;
        std::vector<std::uint64_t> nonces;
        std::vector<std::size_t> at;  // the event of each nonce
        std::vector<Digest> digests;
        void clear();
    };

    // line: at most kLongestLine bytes of it; size: its whole length, cr: it
    // ended in a carriage return.
    void takeLine(std::string_view line, std::uint64_t size, bool cr, std::uint64_t number, bool ended);
    void clearPartial();
    void add(Pending p);
    void addFinding(std::uint64_t line, std::string text);
    // Hashes the waiting records and passes the events on; a full batch is
    // hashed on a second thread while the lines after it are read.
    void flush();
    static void hashBatch(Batch& batch);
    void passOn(Batch& batch);
    // Waits for the batch on the second thread and passes its events on.
    void settle();

    Listener listener_;
    VerifyTotals totals_;
    std::string partial_;             // the line being read, up to kLongestLine bytes
    std::uint64_t partial_size_ = 0;  // its whole length so far
    bool last_was_cr_ = false;

    // The stretch the next record belongs to.
    std::optional<StretchHeader> stretch_;
    std::uint64_t stretch_line_ = 0;
    std::uint64_t stretch_records_ = 0;
    std::optional<std::uint64_t> last_block_;
    // What the records before give the next one: the last nonce, the running
    // minimum after it (a block must be below it; 0: the next hash starts a
    // sequence and is a block), and in a stretch that starts a count (its
    // first record is block 1) the hashes, blocks and average volume of the
    // sequence as the search counted them.
    double last_nonce_ = -1;
    double minimum_ = 0;
    bool counted_ = false;
    double first_nonce_ = -1;
    double blocks_in_sequence_ = 0;
    double average_volume_ = 0;
    // Checks a record against what its stretch and the records before give.
    void checkAgainstStretch(const ParsedLine& p, std::uint64_t number);

    // Events waiting for their records' hashes, all of the current stretch;
    // and the batch before them while a second thread hashes it.
    Batch pending_;
    Batch hashing_;
    bool second_thread_;
    // The second thread, started with the first full batch and kept to the end.
    void work();
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool hashing_given_ = false;  // hashing_ waits for the second thread or is hashed by it
    bool hashing_done_ = false;
    bool quit_ = false;
    std::exception_ptr failure_;
};

// Text of a line for a finding: printable bytes as they are, others as \xNN,
// cut after limit characters.
std::string ShownText(std::string_view text, std::size_t limit = 40);

}  // namespace talvoren::analysis
