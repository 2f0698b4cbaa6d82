// The block record's columns and the data file it is appended to.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "engine/record.h"
#include "engine/search_input.h"
#include "testing/scripted_host.h"
#include "testing/temp_dir.h"

namespace talvoren {
namespace {

struct ColumnRow {
    const char* fault;
    double nonce;
    const char* record;
    double volume = 3128432319;
    double average_volume = 3128432319;
};
void PrintTo(const ColumnRow& row, std::ostream* os) { *os << row.fault; }

class RecordTabs : public ::testing::TestWithParam<ColumnRow> {};

// First block of "abc" with the row's nonce: the nonce's length moves the
// front of the record against the fixed columns 22, 32, 70 and 100.
TEST_P(RecordTabs, OnlyAnOverflowGetsTheSeparatingBlank) {
    RunState state;
    state.block_number = 1;
    state.nonce = Nonce::fromNumber(GetParam().nonce);
    state.nonce_text = NumberText(GetParam().nonce);
    state.first_word = 3128432319;
    state.volume = GetParam().volume;
    state.average_volume = GetParam().average_volume;
    BlockFigures figures;
    figures.first_word = HexWord::literal("ba7816bf");
    figures.ratio = state.first_word / kMaxWord;
    EXPECT_EQ(BlockRecord(state, figures), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RecordTabs,
    ::testing::Values(
        // The masks end on column 69, so the volume's text starts on its
        // column 70 without an added blank.
        ColumnRow{"ExactFitBeforeVolumeColumnIsNotShifted", 924591752,
                  " 1  924591752  3128432319 ba7816bf      0       0   0.0000     0.0000  3128432319"
                  "  3128432319      924591754  .72839491"},
        // The masks end on column 70 itself: one blank, the volume on 72.
        ColumnRow{"LineOnTheVolumeColumnGetsOneBlank", 1234567890,
                  " 1  1234567890  3128432319 ba7816bf      0       0   0.0000     0.0000   3128432319"
                  "  3128432319    1234567892  .72839491"},
        // The first-word number ends on column 21: the hash word, which would
        // touch it on column 22, moves one on.
        ColumnRow{"TouchingValuesStayApart", 12345,
                  " 1  12345  3128432319 ba7816bf      0       0   0.0000     0.0000      3128432319"
                  "  3128432319         12347  .72839491"},
        ColumnRow{"ShortNonceKeepsTheDesignedColumns", 5,
                  " 1  5    3128432319  ba7816bf       0       0   0.0000     0.0000      3128432319"
                  "  3128432319             7  .72839491"},
        // Both volumes fill their 12 columns: the average keeps one blank
        // before it, and the nonce column after them stays on 100.
        ColumnRow{"TwelveDigitVolumesDoNotRunTogether", 5,
                  " 1  5    3128432319  ba7816bf       0       0   0.0000     0.0000    156349806340"
                  " 100134621727            7  .72839491",
                  156349806340, 100134621727},
        // A 14-digit volume pushes the average two columns right; the
        // average's own padding still parts them.
        ColumnRow{"OverflowMovesTheNextColumnRightByTheOverflow", 5,
                  " 1  5    3128432319  ba7816bf       0       0   0.0000     0.0000    15634980634010"
                  "  3128432319           7  .72839491",
                  15634980634010}),
    [](const auto& info) { return std::string(info.param.fault); });

// The hashes column is nonce + 2 for every nonce the search counts exactly;
// a double sum is one short at 2^53 - 1.
TEST(HashesColumn, IsExactUpToTheLastExactNonce) {
    const std::pair<double, const char*> rows[] = {
        {9007199254740991.0, "9007199254740993"},
        {9007199254740992.0, "9007199254740994"},
        {9007199254740990.0, "9007199254740992"},
        {999999999999998.0, "1000000000000000"},
        {999999999999997.0, "999999999999999"},
        {-1, "       1"},
        {5, "       7"},
    };
    for (const auto& [nonce, column] : rows) EXPECT_EQ(HashesColumn(nonce), column) << NumberText(nonce);
}

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct KeptRecords : ResultPort {
    std::vector<std::string> records;
    void addRecord(std::string_view record) override { records.emplace_back(record); }
};

// Each test gets an empty directory for the data file.
class DataFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.emplace("talvoren-record");
        dir_ = temp_->path();
        state_.io_on = true;
        state_.block_number = 0;
    }
    void TearDown() override { temp_.reset(); }
    fs::path path() const { return dir_ / "Talvoren.Data.txt"; }

    // Moves the search on to its next block (hashes above 1: no header by
    // the count).
    static void advance(RunState& state) {
        state.block_number += 1;
        state.hashes = 2 + state.block_number;
        state.nonce = Nonce::ofWhole(1000 + state.block_number);
        state.nonce_text = state.nonce.text();
    }
    // The data-file line of the next block.
    std::string nextLine() const {
        RunState next = state_;
        advance(next);
        return BlockRecord(next, figures_) + "\r\n";
    }
    // Records the next block and returns its data-file line.
    std::string record(DataFile& file) {
        const std::string line = nextLine();
        advance(state_);
        RecordBlock(state_, figures_, "abc", file, results_, host_);
        return line;
    }
    std::string header() const { return DataFileHeader(state_, "abc") + "\r\n"; }

    std::optional<testing::TempDir> temp_;
    fs::path dir_;
    RunState state_;
    BlockFigures figures_;
    KeptRecords results_;
    testing::ScriptedHost host_;
};

// A disk that takes `room` more bytes, then reports itself full.
struct FillingDisk {
    std::size_t room = static_cast<std::size_t>(-1);
    int error = ENOSPC;  // 0: the write returns 0 instead
    bool truncate_fails = false;

    DataFile::Io io() {
        return {[this](int fd, const void* data, std::size_t size) -> ssize_t {
                    if (room == 0) {
                        if (error == 0) return 0;
                        errno = error;
                        return -1;
                    }
                    const ssize_t n = ::write(fd, data, std::min(size, room));
                    if (n > 0) room -= static_cast<std::size_t>(n);
                    return n;
                },
                [this](int fd, off_t size) {
                    if (!truncate_fails) return ::ftruncate(fd, size);
                    errno = EPERM;
                    return -1;
                }};
    }
};

struct TearRow {
    const char* fault;
    long room;  // bytes the full disk still takes of the failing record; below 0: all but that many
    int error;
    bool truncate_fails;
};
void PrintTo(const TearRow& row, std::ostream* os) { *os << row.fault; }

class TornRecord : public DataFileTest, public ::testing::WithParamInterface<TearRow> {};

// Two records fail on a full disk, then space is back: the file holds whole
// records only, the user is told once, and every block reaches the results.
TEST_P(TornRecord, FailedRecordLeavesTheFileAsItWas) {
    const TearRow& row = GetParam();
    FillingDisk disk;
    DataFile file(path().string(), disk.io());
    file.startStretch();
    const std::string first = header() + record(file);
    ASSERT_EQ(ReadFile(path()), first);

    const std::string failing = nextLine();
    disk.room = static_cast<std::size_t>(row.room < 0 ? static_cast<long>(failing.size()) + row.room : row.room);
    disk.error = row.error;
    disk.truncate_fails = row.truncate_fails;
    const std::string torn = failing.substr(0, disk.room);
    record(file);
    EXPECT_EQ(ReadFile(path()), row.truncate_fails ? first + torn : first);
    disk.room = 0;
    record(file);

    disk = FillingDisk{};
    const std::string last = record(file);
    const std::string gap = row.truncate_fails ? torn + "\r\n" : "";
    EXPECT_EQ(ReadFile(path()), first + gap + header() + last);
    EXPECT_EQ(host_.reports.size(), 1u);
    EXPECT_EQ(results_.records.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, TornRecord,
                         ::testing::Values(TearRow{"NoByteWritten", 0, ENOSPC, false},
                                           TearRow{"StopsInsideTheRecord", 7, ENOSPC, false},
                                           TearRow{"StopsBeforeTheLineEnd", -1, ENOSPC, false},
                                           TearRow{"ShortWriteThenNothing", 40, 0, false},
                                           TearRow{"CutBackImpossibleNextRecordStartsOnANewLine", 40, ENOSPC, true}),
                         [](const auto& info) { return std::string(info.param.fault); });

struct OddFileRow {
    const char* fault;
    // Puts something other than a regular file at the path; returns what
    // must stay open meanwhile (a reader, a socket), or -1.
    std::function<int(const fs::path&)> make;
    const char* reason;
};
void PrintTo(const OddFileRow& row, std::ostream* os) { *os << row.fault; }

class OddDataFile : public DataFileTest, public ::testing::WithParamInterface<OddFileRow> {};

// Nothing but a regular file is written, nothing waits for a reader, and the
// user is told once in the same words as for a directory.
TEST_P(OddDataFile, IsRefusedAtOnceAndReportedOnce) {
    const OddFileRow& row = GetParam();
    const int held = row.make(path());
    ::alarm(20);  // a search held in open() ends the test instead of hanging it
    DataFile file(path().string());
    record(file);
    record(file);
    ::alarm(0);
    if (held >= 0) ::close(held);
    EXPECT_EQ(results_.records.size(), 2u);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_NE(host_.reports[0].find("Cannot write the data file " + path().string()), std::string::npos);
    EXPECT_NE(host_.reports[0].find(row.reason), std::string::npos) << host_.reports[0];
    EXPECT_NE(host_.reports[0].find("The search goes on"), std::string::npos);

    // Once a regular file can take its place, records go there again.
    fs::remove(path());
    const std::string line = record(file);
    EXPECT_EQ(ReadFile(path()), header() + line);
    EXPECT_EQ(host_.reports.size(), 1u);
}

int MakeFifo(const fs::path& path) {
    EXPECT_EQ(::mkfifo(path.c_str(), 0666), 0);
    return -1;
}

INSTANTIATE_TEST_SUITE_P(
    NotRegular, OddDataFile,
    ::testing::Values(OddFileRow{"Directory",
                                 [](const fs::path& p) {
                                     fs::create_directory(p);
                                     return -1;
                                 },
                                 "Is a directory"},
                      OddFileRow{"FifoWithoutReader", MakeFifo, "Not a regular file"},
                      OddFileRow{"FifoWithReader",
                                 [](const fs::path& p) {
                                     MakeFifo(p);
                                     return ::open(p.c_str(), O_RDONLY | O_NONBLOCK);
                                 },
                                 "Not a regular file"},
                      OddFileRow{"LinkToADevice",
                                 [](const fs::path& p) {
                                     fs::create_symlink("/dev/null", p);
                                     return -1;
                                 },
                                 "Not a regular file"},
                      OddFileRow{"Socket",
                                 [](const fs::path& p) {
                                     const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                                     sockaddr_un address{};
                                     address.sun_family = AF_UNIX;
                                     std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
                                     EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address),
                                               0);
                                     return fd;
                                 },
                                 "Not a regular file"}),
    [](const auto& info) { return std::string(info.param.fault); });

// The report names the directory with the bytes the system gave for it; the
// windows decode them as the system does.
TEST_F(DataFileTest, ReportKeepsTheDirectoryNameBytes) {
    const std::string name = "d\xc3\xa4t\xc3\xa4-\xce\xa9";  // "dätä-Ω" in UTF-8
    const fs::path dir = dir_ / name;
    fs::create_directories(dir / "Talvoren.Data.txt");
    const fs::path old_dir = fs::current_path();
    fs::current_path(dir);
    DataFile file("Talvoren.Data.txt");
    record(file);
    fs::current_path(old_dir);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_NE(host_.reports[0].find("Talvoren.Data.txt in " + dir.string() + ": Is a directory"), std::string::npos)
        << host_.reports[0];
}

// An absolute path is named as given; the directory it would be relative to
// has nothing to add. The report names where the records still go.
TEST_F(DataFileTest, ReportNamesAnAbsolutePathAsGiven) {
    fs::create_directories(dir_ / "Talvoren.Data.txt");
    DataFile file(path().string());
    file.setRecordsAlsoIn("standard output");
    record(file);
    ASSERT_EQ(host_.reports.size(), 1u);
    EXPECT_EQ(host_.reports[0], "Cannot write the data file " + path().string() +
                                    ": Is a directory. The search goes on; the block records stay in standard output.");
}

struct StretchRow {
    const char* fault;
    // r: a block (hashes above 1), 1: a block with hashes = 1,
    // s: the count starts anew on a hash that is no block (Stop, then Calc),
    // o: a block while IO is off, d: the file deleted, e: the file emptied,
    // f: a block whose write fails, w: another writer appends a record,
    // l: a block under another limit, m: under another message, b: a block
    // at a nonce before the last one written.
    const char* steps;
    const char* lines;  // the file's lines afterwards: H header, R record
};
void PrintTo(const StretchRow& row, std::ostream* os) { *os << row.fault; }

class HeaderLines : public DataFileTest, public ::testing::WithParamInterface<StretchRow> {};

TEST_P(HeaderLines, EveryFileAndEveryStretchAfterAGapStartsWithItsHeader) {
    FillingDisk disk;
    DataFile file(path().string(), disk.io());
    for (const char* step = GetParam().steps; *step; ++step) {
        switch (*step) {
        case 'r': record(file); break;
        case '1':
            advance(state_);
            state_.hashes = 1;
            RecordBlock(state_, figures_, "abc", file, results_, host_);
            break;
        case 's': file.startStretch(); break;
        case 'o':
            state_.io_on = false;
            record(file);
            state_.io_on = true;
            break;
        case 'd': fs::remove(path()); break;
        case 'e': fs::resize_file(path(), 0); break;
        case 'f':
            disk.room = 0;
            record(file);
            disk.room = static_cast<std::size_t>(-1);
            break;
        case 'w': std::ofstream(path(), std::ios::binary | std::ios::app) << nextLine(); break;
        case 'l':
            state_.limit += 1;
            record(file);
            break;
        case 'm':
            advance(state_);
            RecordBlock(state_, figures_, "abd", file, results_, host_);
            break;
        case 'b':
            advance(state_);
            state_.nonce = Nonce::ofWhole(1000);
            state_.nonce_text = state_.nonce.text();
            RecordBlock(state_, figures_, "abc", file, results_, host_);
            break;
        }
    }
    std::string lines;
    std::istringstream in(ReadFile(path()));
    for (std::string line; std::getline(in, line);) {
        ASSERT_EQ(line.back(), '\r');
        lines += line.rfind("Nonce ", 0) == 0 ? 'H' : 'R';
    }
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Gaps, HeaderLines,
                         ::testing::Values(StretchRow{"OneStretchHasOneHeader", "rrr", "HRRR"},
                                           StretchRow{"CycleCountOneStartsAStretch", "rr1r", "HRRHRR"},
                                           StretchRow{"FirstRecordAfterStopAndANonBlockHash", "rrsr", "HRRHR"},
                                           StretchRow{"FileDeletedDuringTheRun", "rrdr", "HR"},
                                           StretchRow{"FileEmptiedDuringTheRun", "rrer", "HR"},
                                           StretchRow{"RecordAfterAFailedWrite", "rrfr", "HRRHR"},
                                           StretchRow{"BlocksLeftOutWhileIoWasOff", "rror", "HRRHR"},
                                           StretchRow{"AnotherWritersRecordInBetween", "rrwr", "HRRRHR"},
                                           StretchRow{"AnotherWriterStartedTheFile", "wrr", "RHRR"},
                                           StretchRow{"LimitChangedWithoutANewCount", "rrlr", "HRRHRR"},
                                           StretchRow{"MessageChangedWithoutANewCount", "rrmr", "HRRHRHR"},
                                           StretchRow{"NonceWentBack", "rrbr", "HRRHRR"}),
                         [](const auto& info) { return std::string(info.param.fault); });

// The same on a real filesystem that runs full: an 8 KiB tmpfs in a mount
// namespace of a child process (skipped where mounting is not allowed).
TEST_F(DataFileTest, FullTmpfsKeepsWholeRecords) {
    const fs::path mnt = dir_ / "fs";
    fs::create_directory(mnt);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("talvoren-test", mnt.c_str(), "tmpfs", 0, "size=8k") != 0)
            ::_exit(77);
        DataFile file((mnt / "Talvoren.Data.txt").string());
        // Whole records up to where the next one needs a second page, then a
        // filler that takes the rest of the filesystem.
        std::string expected = record(file);
        expected.insert(0, header());
        while (expected.size() + nextLine().size() <= 4096) expected += record(file);
        {
            std::ofstream filler(mnt / "filler", std::ios::binary);
            const std::string block(512, 'x');
            while (filler.write(block.data(), block.size())) filler.flush();
        }
        record(file);  // a short write up to the page's end, then ENOSPC
        std::ofstream(dir_ / "before-failure", std::ios::binary) << expected;
        std::ofstream(dir_ / "after-failure", std::ios::binary) << ReadFile(mnt / "Talvoren.Data.txt");
        fs::remove(mnt / "filler");
        const std::string line = record(file);
        expected += header() + line;
        std::ofstream(dir_ / "expected", std::ios::binary) << expected;
        std::ofstream(dir_ / "after-space", std::ios::binary) << ReadFile(mnt / "Talvoren.Data.txt");
        ::_exit(host_.reports.size() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no permission to mount a tmpfs";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "not exactly one report";
    EXPECT_EQ(ReadFile(dir_ / "after-failure"), ReadFile(dir_ / "before-failure"));
    EXPECT_EQ(ReadFile(dir_ / "after-space"), ReadFile(dir_ / "expected"));
}

}  // namespace
}  // namespace talvoren
