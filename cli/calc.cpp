// calc: one operation of the test window's calculator on typed words.

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "cli/commands.h"
#include "cli/run.h"

namespace talvoren::cli {
namespace {

// What Calc needs to know of an operation: the value it hands to CalcOperation, and whether
// exactly one word belongs to it. one_word decides both the refusal of further words and how many
// input lines are printed.
struct CalcOp {
    WordOperation operation;
    bool one_word;
};

// AddCalc builds the list of accepted OP values from these keys, so a new entry is accepted at
// once. The help text for OP names them by hand and has to be kept in step.
const std::map<std::string, CalcOp> kCalcOps{
    {"rotr", {WordOperation::RightRotate, true}},  {"shr", {WordOperation::RightShift, true}},
    {"xor", {WordOperation::Xor, false}},          {"and", {WordOperation::And, false}},
    {"add", {WordOperation::Add, false}},          {"sum0", {WordOperation::BigSigma0, true}},
    {"sum1", {WordOperation::BigSigma1, true}},    {"sigma0", {WordOperation::SmallSigma0, true}},
    {"sigma1", {WordOperation::SmallSigma1, true}}};

struct CalcArgs {
    std::string op_name;
    std::vector<std::string> words;
    // Kept as text so that --as-window can pass it on unread. The default "0" also passes the
    // strict check when --n is not given.
    std::string n = "0";
    bool as_window = false;
};

// On the command line a word is 8 hex digits (either case) and a count a
// whole number 0 to 32; anything else is a usage error naming the value.
std::string StrictWord(const std::string& word, std::size_t index) {
    // A bad character is looked for before the length, so "12g" is refused for its g and not for
    // having 3 characters. An empty word has no bad character and is refused by the length test,
    // as having 0 digits.
    const std::size_t bad = word.find_first_not_of("0123456789abcdefABCDEF");
    std::string reason;
    if (bad != std::string::npos)
        reason = ShownCharacter(word, bad) + " is not a hex digit";
    else if (word.size() != 8)
        reason = "it has " + std::to_string(word.size()) + (word.size() == 1 ? " digit" : " digits") + ", not 8";
    if (!reason.empty())
        throw CLI::ValidationError("WORDS", "word " + std::to_string(index + 1) + " " + ShownArgument(word) +
                                                " is not a word of 8 hex digits: " + reason +
                                                " (--as-window reads it as the Test Form does)");
    // Only A to F can still be upper case after the checks above: "6A09E667" becomes "6a09e667".
    std::string lower = word;
    for (char& c : lower)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

int Calc(const CalcArgs& args) {
    // at() finds the name because the IsMember check in AddCalc lets only keys of this map
    // through.
    const CalcOp op = kCalcOps.at(args.op_name);
    if (op.one_word && args.words.size() != 1) {
        std::cerr << "talvoren-cli: calc " << args.op_name << " takes exactly one word\n";
        return kUsageError;
    }
    TestFields fields;
    fields.operation = op.operation;
    fields.count = args.n;
    // The parser takes at most three words, which keeps i within 0 to 2. Fields without a typed
    // word keep their initial value.
    for (std::size_t i = 0; i < args.words.size(); ++i)
        fields.inputs[i] = args.as_window ? args.words[i] : StrictWord(args.words[i], i);
    // The count is checked whatever the operation is, so "xor" with --n x is refused too.
    if (!args.as_window) {
        // Empty text needs its own test: the search for a non-digit below finds nothing in it.
        if (args.n.empty()) throw CLI::ValidationError("--n", "is empty; give a whole number from 0 to 32");
        const std::size_t bad = args.n.find_first_not_of("0123456789");
        if (bad != std::string::npos)
            throw CLI::ValidationError("--n", ShownArgument(args.n) + " is not a whole number from 0 to 32: " +
                                                  ShownCharacter(args.n, bad) + " is not a digit");
        // Called for its range check alone, so the value is dropped; CalcOperation works from the
        // text in fields.count.
        ReadWholeNumber(args.n, "--n", 0, 32);
    }
    CalcOperation(fields);
    // A message means there is no result to show. The status is then 1, apart from kUsageError for
    // badly typed arguments.
    if (!fields.message.empty()) {
        std::cerr << "talvoren-cli: calc " << args.op_name << ": " << fields.message << '\n';
        return 1;
    }

    // ADD shows decimal values where the others show bits, as the window does.
    const char* form = op.operation == WordOperation::Add ? "decimal" : "bits   ";
    std::cout << "result        " << fields.result << '\n';
    // The operations on several words print all three inputs, also those left out on the command
    // line.
    const std::size_t shown = op.one_word ? 1 : 3;
    for (std::size_t i = 0; i < shown; ++i)
        std::cout << "word " << i + 1 << ' ' << form << "  " << fields.input_bits[i] << '\n';
    std::cout << "result " << form << ' ' << fields.result_bits << '\n';
    return 0;
}

}  // namespace

void AddCalc(CLI::App& app, int& status) {
    auto* calc = app.add_subcommand("calc", "Apply one operation of the test window to typed words");
    auto args = std::make_shared<CalcArgs>();
    std::vector<std::string> names;
    for (const auto& [name, op] : kCalcOps) names.push_back(name);
    calc->add_option("OP", args->op_name, "rotr, shr, xor, and, add, sum0, sum1, sigma0 or sigma1")
        ->required()
        ->check(CLI::IsMember(names));
    calc->add_option("WORDS", args->words, "One to three words of 8 hex digits; missing ones stay 00000000")
        ->required()
        ->expected(1, 3);
    calc->add_option("--n", args->n, "Count for rotr and shr, a whole number from 0 to 32");
    calc->add_flag("--as-window", args->as_window,
                   "Read words and --n as the Test Form reads its fields (any text: non-hex characters count as 0, "
                   "the count's leading number) instead of refusing them");
    // The parser fills args after AddCalc has returned, so the callback shares its ownership.
    // status is held by reference and must outlive the parsing.
    calc->callback([&status, args] { status = Calc(*args); });
}

}  // namespace talvoren::cli
