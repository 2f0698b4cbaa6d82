#include "engine/record.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "display/display.h"

namespace talvoren {

std::string BlockRecord(const RunState& s, const BlockFigures& fig) {
    std::string line = NumberText(static_cast<double>(s.MinCount)) + " " + s.NonceText + " ";
    ProcessTabR(line, 19, NumberText(s.HashNumber));
    ProcessTab(line, 22);
    line += s.HashWord[0].text();
    ProcessTab(line, 32);
    MaskAppend(s.LastTime, "######", line);
    line += " ";
    MaskAppend(fig.dtime, "#######", line);
    line += " ";
    MaskAppend(fig.AvgCycle, "###.####", line);
    line += " ";
    MaskAppend(fig.AvgBlock, "#####.####", line);
    ProcessTab(line, 70);
    MaskAppend(s.Volume, "############", line);
    MaskAppend(s.AverageVolume, "############", line);
    ProcessTab(line, 100);
    MaskAppend(s.Nonce + 2, "########", line);
    MaskAppend(fig.Ratio, "##.########", line);
    return line;
}

std::string DataFileHeader(const RunState& s, std::string_view message) {
    std::string header = "Nonce " + s.NonceText + " Limit" + NumberText(s.Limit) + " Msg ";
    header += message;
    return header;
}

std::string AppendToFile(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    // One write for the whole text; only a short write (a full disk) needs a
    // second one for the rest.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = std::strerror(errno);
            break;
        }
        if (n == 0) {
            reason = "nothing could be written";
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0 && reason.empty()) reason = std::strerror(errno);
    return reason;
}

void RecordBlock(RunState& s, const BlockFigures& fig, std::string_view message, ResultPort& results,
                 Host& host) {
    const std::string line = BlockRecord(s, fig);
    results.addRecord(line);
    if (s.IoFlag != 1) return;

    std::string bytes;
    if (s.CycleCount == 1) bytes = DataFileHeader(s, message) + "\r\n";
    bytes += line;
    bytes += "\r\n";
    const std::string reason = AppendToFile(s.DataFileName, bytes);
    if (reason.empty()) {
        s.DataFileFailing = false;
        return;
    }
    if (s.DataFileFailing) return;
    s.DataFileFailing = true;
    std::error_code ec;
    const auto dir = std::filesystem::current_path(ec);
    std::string where = ec ? std::string() : " in " + dir.string();
    host.report("Cannot write the data file " + s.DataFileName + where + ": " + reason +
                ". The search goes on; the block records stay in the result window.");
}

}  // namespace talvoren
