#include "engine/record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "display/display.h"

namespace talvoren {

namespace {

// Puts text at column (1-based, as PadToColumn counts). A plain tab empties a
// line that has already passed its column, which would drop the block number
// and nonce (a long nonce with a ten-digit first word) or the whole front of
// the record (very wide volumes). Here a line that overflows keeps its text
// and gets one blank, so only the columns after it shift. It overflows when it
// already reaches the column, or when it ends right before it on a character
// that text would run into; a line that ends just before the column fits.
void AppendAtColumn(std::string& line, std::size_t column, std::string_view text) {
    const bool touching =
        line.size() + 1 == column && !line.empty() && line.back() != ' ' && !text.empty() && text.front() != ' ';
    if (line.size() >= column || touching)
        line += ' ';
    else
        PadToColumn(line, static_cast<double>(column));
    line += text;
}

// value is NumberText of a non-negative number: its own leading blank keeps
// it apart from a line that is already too long to be padded.
void AppendNumberEndingAtColumn(std::string& line, std::size_t column, const std::string& value) {
    const std::size_t digits = value.size() - std::min(value.size(), value.find_first_not_of(' '));
    if (line.size() + digits > column)
        line += value;
    else
        AppendEndingAtColumn(line, static_cast<double>(column), value);
}

// A masked number appended where the one before may have overflowed its
// column: the masks pad to their width, so a number that fits keeps the
// columns as they are; one that overflows pushes the rest of the line right
// and still gets one blank before it.
void AppendApart(std::string& line, double value, std::string_view mask) {
    const std::string text = MaskFormat(value, mask);
    if (!line.empty() && line.back() != ' ' && !text.empty() && text.front() != ' ') line += ' ';
    line += text;
}

}  // namespace

std::string HashesColumn(double nonce) { return HashesColumn(Nonce::fromNumber(nonce)); }

std::string BlockRecord(const RunState& s, const BlockFigures& fig) {
    std::string line = NumberText(static_cast<double>(s.block_number)) + " " + s.nonce_text + " ";
    AppendNumberEndingAtColumn(line, 19, NumberText(s.first_word));
    AppendAtColumn(line, 22, fig.first_word.text());
    AppendAtColumn(line, 32, MaskFormat(s.last_seconds, "######"));
    line += " ";
    MaskAppend(fig.delta_seconds, "#######", line);
    line += " ";
    MaskAppend(fig.seconds_per_hash, "###.####", line);
    line += " ";
    MaskAppend(fig.seconds_per_block, "#####.####", line);
    AppendAtColumn(line, 70, MaskFormat(s.volume, "############"));
    AppendApart(line, s.average_volume, "############");
    AppendAtColumn(line, 100, HashesColumn(s.nonce));
    AppendApart(line, fig.ratio, "##.########");
    return line;
}

std::string DataFileHeader(const RunState& s, std::string_view message) {
    std::string header = "Nonce " + s.nonce_text + " Limit" + NumberText(static_cast<double>(s.limit)) + " Msg ";
    header += message;
    return header;
}

namespace {

// The reason given for a FIFO, socket or device in the data file's place.
constexpr const char* kNotRegular = "Not a regular file";

// The data file opened for appending, or why it was not.
struct OpenedFile {
    int fd = -1;
    off_t size = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::string refused;
};

OpenedFile OpenRegularForAppend(const std::string& path) {
    OpenedFile file;
    // O_NONBLOCK: a FIFO in the file's place must not hold the search in
    // open() until some reader comes; without a reader it fails with ENXIO.
    file.fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (file.fd < 0) {
        file.refused = errno == ENXIO ? kNotRegular : std::strerror(errno);
        return file;
    }
    struct stat st {};
    if (::fstat(file.fd, &st) != 0)
        file.refused = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        file.refused = kNotRegular;
    if (!file.refused.empty()) {
        ::close(file.fd);
        file.fd = -1;
        return file;
    }
    // Advisory: writers of this program wait for each other's append, so
    // the size read below is where this append goes. A filesystem without
    // locks still gets the append.
    while (::flock(file.fd, LOCK_EX) != 0 && errno == EINTR) {}
    if (::fstat(file.fd, &st) != 0) {
        file.refused = std::strerror(errno);
        ::close(file.fd);
        file.fd = -1;
        return file;
    }
    file.size = st.st_size;
    file.device = st.st_dev;
    file.inode = st.st_ino;
    return file;
}

// The nonce a header names: its text after "Nonce " up to " Limit"; none
// (-1) for the message alone.
double HeaderNonce(std::string_view header) {
    const std::size_t limit = header.find(" Limit");
    const std::string_view text = header.substr(6, limit == std::string_view::npos ? 0 : limit - 6);
    return text.find_first_not_of(' ') == std::string_view::npos ? -1 : LeadingNumber(text);
}

std::string_view LimitAndMessage(std::string_view header) {
    const std::size_t limit = header.find(" Limit");
    return limit == std::string_view::npos ? std::string_view{} : header.substr(limit);
}

// One write for the whole text; only a short write (a full disk) needs a
// second one for the rest. done counts the bytes that went in.
std::string WriteWhole(const DataFile::Io& io, int fd, std::string_view bytes, std::size_t& done) {
    done = 0;
    while (done < bytes.size()) {
        const ssize_t n = io.write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::strerror(errno);
        }
        if (n == 0) return "nothing could be written";
        done += static_cast<std::size_t>(n);
    }
    return {};
}

}  // namespace

DataFile::DataFile(std::string path, Io io) : path_(std::move(path)), io_(std::move(io)) {}

bool DataFile::leavesStretch(std::string_view header) const {
    return LimitAndMessage(header) != stretch_limit_and_message_ || !(HeaderNonce(header) > last_nonce_);
}

std::string DataFile::textToAppend(std::string_view header, std::string_view record, off_t before,
                                   bool header_due) const {
    std::string bytes;
    // The line a failed write left unfinished ends before this record.
    if (torn_ && before != 0) bytes += "\r\n";
    // Every file and every stretch after a gap starts with its header.
    if (header_due || before == 0) {
        bytes += header;
        bytes += "\r\n";
    }
    bytes += record;
    bytes += "\r\n";
    return bytes;
}

void DataFile::undoPartialWrite(int fd, off_t before) {
    // Part of the record is in: cut it off again, or at least make the
    // next record start on a line of its own.
    int cut;
    while ((cut = io_.truncate(fd, before)) != 0 && errno == EINTR) {}
    torn_ = cut != 0;
}

std::string DataFile::fail(std::string reason) {
    failing_ = true;
    needs_header_ = true;
    return reason;
}

std::string DataFile::append(std::string_view header, std::string_view record) {
    const OpenedFile file = OpenRegularForAppend(path_);
    if (!file.refused.empty()) return fail(file.refused);

    // Lines of another writer since this one's last record, or another file
    // in the name's place, end this writer's stretch in the file.
    const bool moved_on = file.size != end_ || file.device != device_ || file.inode != inode_;
    const bool header_due = needs_header_ || moved_on || leavesStretch(header);
    const std::string bytes = textToAppend(header, record, file.size, header_due);
    std::size_t done = 0;
    std::string reason = WriteWhole(io_, file.fd, bytes, done);
    if (!reason.empty() && done > 0) undoPartialWrite(file.fd, file.size);
    // Closing releases the lock.
    if (::close(file.fd) != 0 && reason.empty()) reason = std::strerror(errno);
    if (!reason.empty()) return fail(std::move(reason));
    if (header_due || file.size == 0) stretch_limit_and_message_ = LimitAndMessage(header);
    last_nonce_ = HeaderNonce(header);
    end_ = file.size + static_cast<off_t>(bytes.size());
    device_ = file.device;
    inode_ = file.inode;
    needs_header_ = false;
    failing_ = false;
    torn_ = false;
    return reason;
}

namespace {

void ReportFailure(const DataFile& file, const std::string& reason, Host& host) {
    // A relative path is named with the directory it is relative to; an
    // absolute one is complete as given.
    std::string where;
    if (!std::filesystem::path(file.path()).is_absolute()) {
        std::error_code ec;
        const auto dir = std::filesystem::current_path(ec);
        if (!ec) where = " in " + dir.string();
    }
    std::string next = ". The search goes on";
    next += file.recordsAlsoIn().empty() ? "." : "; the block records stay in " + file.recordsAlsoIn() + ".";
    host.report("Cannot write the data file " + file.path() + where + ": " + reason + next);
}

}  // namespace

void RecordBlock(RunState& s, const BlockFigures& fig, std::string_view message, DataFile& file, ResultPort& results,
                 Host& host) {
    const std::string line = BlockRecord(s, fig);
    results.addRecord(line);
    // A block that is not written leaves a gap in the file.
    if (!s.io_on || s.hashes == 1) file.startStretch();
    if (!s.io_on) return;
    const bool was_failing = file.failing();
    const std::string reason = file.append(DataFileHeader(s, message), line);
    if (!reason.empty() && !was_failing) ReportFailure(file, reason, host);
}

}  // namespace talvoren
