// The block record's columns and the data file it is appended to.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "display/display.h"
#include "engine/record.h"

namespace talvoren {
namespace {

struct ColumnRow {
    const char* fault;
    double nonce;
    const char* record;
};
void PrintTo(const ColumnRow& row, std::ostream* os) { *os << row.fault; }

class RecordTabs : public ::testing::TestWithParam<ColumnRow> {};

// First block of "abc" with the row's nonce: the nonce's length moves the
// front of the record against the fixed columns 22, 32, 70 and 100.
TEST_P(RecordTabs, OnlyAnOverflowGetsTheSeparatingBlank) {
    RunState state;
    state.MinCount = 1;
    state.Nonce = GetParam().nonce;
    state.NonceText = NumberText(GetParam().nonce);
    state.HashNumber = 3128432319;
    state.Volume = state.AverageVolume = 3128432319;
    BlockFigures figures;
    figures.first_word = HexWord::literal("ba7816bf");
    figures.Ratio = state.HashNumber / state.MaxWord;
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
                  "  3128432319             7  .72839491"}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren
