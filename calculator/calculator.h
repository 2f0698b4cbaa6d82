#pragma once
// The test window's calculator, free of any window toolkit: the fields it
// reads and writes, and the operation behind its "Calc" button.

#include <array>
#include <optional>
#include <string>

namespace talvoren {

// The operations of the list, in the list's order.
enum class WordOperation { RightRotate, RightShift, Xor, And, Add, BigSigma0, BigSigma1, SmallSigma0, SmallSigma1 };

struct TestFields {
    std::array<std::string, 3> inputs{"00000000", "00000000", "00000000"};
    std::array<std::string, 3> input_bits{"00000000000000000000000000000000", "00000000000000000000000000000000",
                                          "00000000000000000000000000000000"};
    std::string result = "00000000";
    std::string result_bits = "00000000000000000000000000000000";
    std::string count = "0";                 // n of RightRotate and RightShift
    std::optional<WordOperation> operation;  // none while no entry is selected
    // Why result holds no word (the digit rules give none for these words);
    // empty when it holds one.
    std::string message;
};

// Entries of the operation list, in order; the position selects the operation.
inline constexpr std::array<const char*, 9> kOperationEntries{
    "0 RightRotate", "1 RightShift", "2 XOR", "3 AND", "4 ADD", "5 sum0(x)", "6 sum1(x)", "7 sigma0(x)", "8 sigma1(x)"};

// The operation at a position of the list; none for a position outside it
// (no entry selected).
std::optional<WordOperation> OperationAtEntry(int position);

void CalcOperation(TestFields& fields);

}  // namespace talvoren
