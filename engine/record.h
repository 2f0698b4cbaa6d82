#pragma once
// The block record: one aligned line per block for the result window and the
// data file.

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/ports.h"
#include "engine/run_state.h"
#include "hexword/hexword.h"

namespace talvoren {

// The per-block values of a call of Main that the record shows besides the
// run state.
struct BlockFigures {
    HexWord first_word;        // the block's first digest word
    double delta_seconds = 0;  // from the sequence's first block to this one
    double seconds_per_hash = 0;
    double seconds_per_block = 0;
    double ratio = 0;  // first word / ffffffff
};

// Built from the run state after the block's statistics are updated.
std::string BlockRecord(const RunState& state, const BlockFigures& figures);

// "Nonce", the nonce text, " Limit", the limit's number text, " Msg" and the message.
std::string DataFileHeader(const RunState& state, std::string_view message);

// The data file that "IO" appends the block records to, with what the next
// record needs to know about the ones before it. One instance lives as long as
// the program; a record is in the file whole or not at all.
class DataFile {
public:
    // The file's own write and truncate, replaceable so that tests can fail
    // them after any number of bytes.
    struct Io {
        std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
        std::function<int(int fd, off_t size)> truncate;
    };

    explicit DataFile(std::string path) : DataFile(std::move(path), Io{::write, ::ftruncate}) {}
    DataFile(std::string path, Io io);

    const std::string& path() const { return path_; }

    // Where the block records are shown besides this file, named in the
    // report of a failed write; empty: nowhere else.
    const std::string& recordsAlsoIn() const { return records_also_in_; }
    void setRecordsAlsoIn(std::string where) { records_also_in_ = std::move(where); }

    // The search counts from 1 again (hashes = 1 after a new message,
    // Stop, Continue): the next record written starts with a header line, even
    // when this hash is no block.
    void startStretch() { needs_header_ = true; }

    // A failure has been reported and no record has been written since.
    bool failing() const { return failing_; }

    // Appends record and its line end, with header and its line end first
    // when the record begins the file, follows a failed write or a new
    // stretch, or is the first one this instance writes; also when the file
    // does not end where this instance left it (another program appended),
    // and when the header's limit or message differs from the stretch's or
    // its nonce does not follow the last one written, so that each stretch
    // is read back under its own header. Each append holds an advisory lock
    // (flock) on the file, so two writers never interleave within a stretch
    // unseen. Anything but a regular file is refused without waiting on it
    // (a FIFO has no reader). A write that fails part way is undone, so the
    // file ends as it was. Returns the empty text on success, else the reason.
    std::string append(std::string_view header, std::string_view record);

private:
    // The bytes of one append: the line end a torn write left owing, the
    // header when one is due, then the record.
    std::string textToAppend(std::string_view header, std::string_view record, off_t before, bool header_due) const;
    // The header starts another stretch than the one this instance writes:
    // another limit or message, or a nonce that does not go on from the last.
    bool leavesStretch(std::string_view header) const;
    // Truncates back to before after a write failed part way; torn_ when
    // even that fails.
    void undoPartialWrite(int fd, off_t before);
    // Marks a failure (the next record starts with a header) and passes reason on.
    std::string fail(std::string reason);

    std::string path_;
    Io io_;
    std::string records_also_in_ = "the result window";
    bool needs_header_ = true;
    bool failing_ = false;
    // A failed write could not be undone: the file may end inside a line.
    bool torn_ = false;
    // Where this instance's last record ended, in which file: another
    // writer's lines after it need a header before the next record.
    off_t end_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    // The last header's text from " Limit" on, and the last record's nonce
    // (-1: the message alone).
    std::string stretch_limit_and_message_;
    double last_nonce_ = 0;
};

// The hashes column of a record at nonce (nonce + 2, 1 for the message
// alone), exact for every nonce the search counts exactly.
std::string HashesColumn(double nonce);

// Shows the record in the result lines and, when io_on, appends it to
// the data file (with the header line first when hashes = 1 or whenever
// the file needs one, see DataFile::Append); a block not written (io_on false)
// leaves a gap, so the next record written starts with a header. A file that
// cannot be written is reported once per run of failures; the search goes on.
void RecordBlock(RunState& state, const BlockFigures& figures, std::string_view message, DataFile& data_file,
                 ResultPort& results, Host& host);

}  // namespace talvoren
