// calc: one operation of the test window's calculator on typed words.

#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calculator/calculator.h"
#include "cli/commands.h"

namespace talvoren::cli {
namespace {

struct CalcOp {
    int entry;
    bool one_word;
};

const std::map<std::string, CalcOp> kCalcOps{{"rotr", {0, true}}, {"shr", {1, true}},    {"xor", {2, false}},
                                             {"and", {3, false}}, {"add", {4, false}},   {"sum0", {5, true}},
                                             {"sum1", {6, true}}, {"sigma0", {7, true}}, {"sigma1", {8, true}}};

struct CalcArgs {
    std::string op_name;
    std::vector<std::string> words;
    std::string n = "0";
};

int Calc(const CalcArgs& args) {
    const CalcOp op = kCalcOps.at(args.op_name);
    if (op.one_word && args.words.size() != 1) {
        std::cerr << "talvoren-cli: calc " << args.op_name << " takes exactly one word\n";
        return kUsageError;
    }
    TestFields fields;
    fields.op = op.entry;
    fields.count = args.n;
    for (std::size_t i = 0; i < args.words.size(); ++i) fields.inputs[i] = args.words[i];
    CalcOperation(fields);
    if (!fields.message.empty()) {
        std::cerr << "talvoren-cli: calc " << args.op_name << ": " << fields.message << '\n';
        return 1;
    }

    // ADD shows decimal values where the others show bits, as the window does.
    const char* form = op.entry == 4 ? "decimal" : "bits   ";
    std::cout << "result        " << fields.result << '\n';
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
    calc->add_option("WORDS", args->words, "One to three words; missing ones stay 00000000")
        ->required()
        ->expected(1, 3);
    calc->add_option("--n", args->n, "Count for rotr and shr, read as the window reads its n field");
    calc->callback([&status, args] { status = Calc(*args); });
}

}  // namespace talvoren::cli
