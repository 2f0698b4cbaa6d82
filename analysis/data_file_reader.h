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
    std::optional<std::uint64_t> nonce;  // none: the stretch starts with the message alone
    std::int64_t limit = 0;
    std::string message;
};

// The columns of a block record that can be checked.
struct BlockRecordColumns {
    std::uint64_t block = 0;             // block number of the sequence
    std::optional<std::uint64_t> nonce;  // none: the message alone
    std::uint32_t number = 0;            // the first word as a decimal number
    std::uint32_t word = 0;              // the first word as a hex word
    std::uint64_t hashes = 0;            // the nonce + 2 column
};

struct ParsedLine {
    enum class Kind { Header, Record, Other } kind = Kind::Other;
    StretchHeader header;
    BlockRecordColumns record;
    std::string problem;  // Other: what is wrong with the line
};

// One line without its line end. A line the writer never writes gets Other
// and the reason.
ParsedLine ParseDataFileLine(std::string_view line);

// The first word of a block record (its hex word column), without checking
// the rest of the line; none for anything else.
std::optional<std::uint32_t> RecordFirstWord(std::string_view line);

// Passes block records on and counts those below the limit: a search's
// "found M" of ExpectationLine.
class BelowLimitCounter : public ResultPort {
public:
    BelowLimitCounter(ResultPort& next, std::int64_t limit) : next_(next), limit_(limit) {}
    void addRecord(std::string_view record) override {
        const auto word = RecordFirstWord(record);
        if (word && static_cast<std::int64_t>(*word) < limit_) ++below_;
        next_.addRecord(record);
    }
    std::uint64_t below() const { return below_; }

private:
    ResultPort& next_;
    std::int64_t limit_;
    std::uint64_t below_ = 0;
};

// Longest line kept whole; a longer one is reported by its length.
inline constexpr std::size_t kLongestLine = std::size_t{64} * 1024;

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

// Feed the file's bytes in pieces of any size, then Finish. Findings,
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

    void Feed(std::string_view bytes);
    // The last line, if it has no line end, and every record still waiting.
    void Finish();

    const VerifyTotals& totals() const { return totals_; }

    // "12,418 records in 37 stretches: all match", or the count of findings.
    std::string Summary() const;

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
    void Line(std::string_view line, std::uint64_t size, bool cr, std::uint64_t number, bool ended);
    void Add(Pending p);
    void AddFinding(std::uint64_t line, std::string text);
    // Hashes the waiting records and passes the events on; a full batch is
    // hashed on a second thread while the lines after it are read.
    void Flush();
    static void Hash(Batch& batch);
    void Emit(Batch& batch);
    // Waits for the batch on the second thread and passes its events on.
    void Settle();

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

    // Events waiting for their records' hashes, all of the current stretch;
    // and the batch before them while a second thread hashes it.
    Batch pending_;
    Batch hashing_;
    bool second_thread_;
    // The second thread, started with the first full batch and kept to the end.
    void Work();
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
