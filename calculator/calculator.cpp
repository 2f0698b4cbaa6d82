#include "calculator/calculator.h"

#include <string>
#include <string_view>

#include "display/display.h"
#include "hexword/hexword.h"

namespace talvoren {

namespace {

// The decimal text the ADD entry shows in place of bit strings.
std::string PlainDecimal(std::string_view hex) { return PlainNumberText(HexToDec(hex)); }

// XOR and AND work digit by digit and give nothing for words of two lengths.
std::string UnequalLengths(const char* op, std::string_view a, std::string_view b) {
    if (a.size() == b.size()) return {};
    return std::string("No result: ") + op + " needs words of one length (" + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + " digits)";
}

// One of the SHA-256 sigma functions on a typed word, written with the same
// primitives and in the same order as the hash engine: rotations (and a shift
// for the small sigmas), then two exclusive ors.
void Sigma(const std::string& x, const SigmaCounts& n, std::string& t, std::string& r, std::string& message) {
    std::string r1, r2, r3;
    RightRotate(x, n.first, r1);
    RightRotate(x, n.second, r2);
    if (n.third_is_shift)
        RightShift(x, n.third, r3);
    else
        RightRotate(x, n.third, r3);
    // A word longer than eight digits rotates into parts of eight to ten.
    for (const std::string* other : {&r2, &r3}) {
        if (other->size() != r1.size() && message.empty())
            message = "No result: its rotations have " + std::to_string(r1.size()) + " and " +
                      std::to_string(other->size()) + " digits, which XOR cannot join";
    }
    XorWords(r1, r2, t);
    XorWords(r3, t, r);
}

}  // namespace

std::optional<WordOperation> OperationAtEntry(int position) {
    if (position < 0 || position >= static_cast<int>(kOperationEntries.size())) return std::nullopt;
    return static_cast<WordOperation>(position);
}

void CalcOperation(TestFields& fields) {
    if (!fields.operation) return;
    const WordOperation op = *fields.operation;
    const double n = LeadingNumber(fields.count);
    const auto& in = fields.inputs;
    std::string r, t;
    std::string& message = fields.message;
    message.clear();

    switch (op) {
    case WordOperation::RightRotate: RightRotate(in[0], n, r); break;
    case WordOperation::RightShift: RightShift(in[0], n, r); break;
    case WordOperation::Xor:
    case WordOperation::And: {
        const bool is_xor = op == WordOperation::Xor;
        const char* name = is_xor ? "XOR" : "AND";
        message = UnequalLengths(name, in[0], in[1]);
        if (is_xor)
            XorWords(in[0], in[1], t);
        else
            AndWords(in[0], in[1], t);
        if (message.empty()) message = UnequalLengths(name, in[2], t);
        if (is_xor)
            XorWords(in[2], t, r);
        else
            AndWords(in[2], t, r);
        break;
    }
    case WordOperation::Add:
        AddWords(in[0], in[1], t);
        AddWords(in[2], t, r);
        break;
    case WordOperation::BigSigma0: Sigma(in[0], kBigSigma0, t, r, message); break;
    case WordOperation::BigSigma1: Sigma(in[0], kBigSigma1, t, r, message); break;
    case WordOperation::SmallSigma0: Sigma(in[0], kSmallSigma0, t, r, message); break;
    case WordOperation::SmallSigma1: Sigma(in[0], kSmallSigma1, t, r, message); break;
    }

    fields.result = r;
    if (op == WordOperation::Add) {
        for (std::size_t i = 0; i < 3; ++i) fields.input_bits[i] = PlainDecimal(in[i]);
        fields.result_bits = PlainDecimal(r);
        return;
    }
    // A failed conversion leaves t as it was, and the field shows that.
    HexToBin(in[0], t);
    fields.input_bits[0] = t;
    if (op == WordOperation::Xor || op == WordOperation::And) {
        HexToBin(in[1], t);
        fields.input_bits[1] = t;
        HexToBin(in[2], t);
        fields.input_bits[2] = t;
    }
    HexToBin(r, t);
    fields.result_bits = t;
}

}  // namespace talvoren
