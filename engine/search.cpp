#include "engine/search.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "display/display.h"
#include "engine/message.h"
#include "engine/record.h"

namespace talvoren {

namespace {

// The leading number of a field, rounded half to even and held to lo..hi: a
// value outside is clamped (never cast out of range) and reported.
template <class Int>
Int ReadWholeNumber(const std::string& text, const char* what, Host& host,
                    double lo = static_cast<double>(std::numeric_limits<Int>::min()),
                    double hi = static_cast<double>(std::numeric_limits<Int>::max())) {
    const double rounded = std::nearbyint(LeadingNumber(text));
    double used = rounded;
    if (std::isnan(rounded)) used = 0;
    else if (rounded > hi) used = hi;
    else if (rounded < lo) used = lo;
    if (used != rounded) {
        host.report(std::string("The ") + what + " " + PlainNumberText(rounded) + " is outside the range " +
                    PlainNumberText(lo) + " to " + PlainNumberText(hi) + "; this run uses " +
                    PlainNumberText(used) + ".");
    }
    return static_cast<Int>(used);
}

}  // namespace

void Main(RunState& s, ControlPort& control, ResultPort& results, Host& host, const std::string& data_file) {
    // Every limit of a hex word counts, ffffffff included; negative limits
    // keep the old 32-bit bound.
    s.Limit = ReadWholeNumber<std::int64_t>(control.text(Field::Tlimit), "limit", host,
                                            static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                            4294967295.0);
    // Kept with the run for display only: a block whose Ratio is below it
    // does not end an automatic run (a whole-number low limit would end every
    // run at once or never).
    s.LowLimit = ReadWholeNumber<std::int16_t>(control.text(Field::TLowLimit), "low limit", host);
    s.MaxWord = HexToDec("ffffffff");

    BlockFigures fig;
    std::string message, padded;
    for (;;) {
        // Message and nonce.
        message = control.text(Field::TMsg);
        const std::string field_text = message;
        if (s.Nonce == -1) {
            s.NonceText.clear();
        } else {
            s.NonceText = NumberText(s.Nonce);
            const std::size_t digits = s.NonceText.find_first_not_of(' ');
            if (digits != std::string::npos) message.append(s.NonceText, digits);
            control.setText(Field::TNonce, s.NonceText);
        }
        PaddedHex(message, padded);
        control.setText(Field::TMsg1, padded);

        HashPadded(s, padded);
        s.HashNumber = HexToDec(s.HashWord[0].text());
        control.setText(Field::TNumber, NumberText(s.HashNumber));
        s.CycleCount += 1;

        if (s.MinNumber == 0 || s.HashNumber < s.MinNumber) {
            if (s.MinNumber == 0) {
                fig = BlockFigures{};
                s.BlockCount = 1;
                s.StartTime = host.secondsSinceMidnight();
                s.StartDay = host.today();
                s.MinNumber = s.HashNumber;
                s.Volume = s.HashNumber;
                s.AverageVolume = s.HashNumber;
            } else {
                s.BlockCount += 1;
                s.LastTime = host.secondsSinceMidnight();
                s.LastDay = host.today();
                control.setText(Field::TNonce1, s.NonceText);
                const double days = static_cast<double>((s.LastDay - s.StartDay).count());
                fig.dtime = (s.LastTime - s.StartTime) + 86400 * days;
                fig.AvgCycle = fig.dtime / s.CycleCount;
                fig.AvgBlock = fig.dtime / s.BlockCount;
                s.Volume = s.CycleCount * s.HashNumber;
                s.AverageVolume = (s.AverageVolume * (s.BlockCount - 1) + s.Volume) / s.BlockCount;
            }
            fig.Ratio = s.HashNumber / s.MaxWord;
            if (s.HashNumber < s.MinNumber) s.MinNumber = s.HashNumber;
            if (s.MinNumber < s.Limit) s.MinNumber = s.Limit;

            control.setText(Field::Tcycle, NumberText(s.CycleCount));
            control.setText(Field::TMin, NumberText(s.HashNumber));
            s.MinCount += 1;
            control.setText(Field::TMin1, s.HashWord[0].text());
            control.setText(Field::TDtime, MaskFormat(fig.dtime, "######.##"));
            control.setText(Field::TMincnt, NumberText(static_cast<double>(s.MinCount)));
            control.setText(Field::TAvgCycle, MaskFormat(fig.AvgCycle, "###.####"));
            control.setText(Field::TAvgCnt, MaskFormat(fig.AvgBlock, "###.####"));
            control.setText(Field::TVolume, PlainNumberText(s.Volume));
            control.setText(Field::TAverage, PlainNumberText(std::floor(s.AverageVolume)));

            RecordBlock(s, fig, field_text, data_file, results, host);
        }

        s.Nonce += 1;
        control.setText(Field::THash, DigestText(s));
        host.yield();
        if (s.StopFlag == 1 || s.AutoFlag == 0) return;
    }
}

}  // namespace talvoren
