// talvoren-cli: the hex-word hash and the test window's calculator from a
// shell, for checking the engine against other tools.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/message.h"
#include "verify/calculator.h"

namespace {

using namespace talvoren;

constexpr int kUsageError = 2;

// Prints every schedule and every round exactly as the engine held them. The
// engine reports a block's schedule once its rounds are done (it builds the
// two side by side), so the rounds wait here to print after their schedule.
class PrintTrace : public HashTrace {
public:
    void schedule(std::size_t block, const std::array<HexWord, 64>& W) override {
        std::cout << "block " << block << '\n';
        for (std::size_t i = 0; i < W.size(); ++i) std::cout << "W(" << i << ") " << W[i].text() << '\n';
        std::cout << rounds_;
        rounds_.clear();
    }
    void round(std::size_t, int round, const std::array<HexWord, 8>& v) override {
        static constexpr char names[] = "abcdefgh";
        rounds_ += "round " + std::to_string(round);
        for (std::size_t i = 0; i < 8; ++i) {
            rounds_ += ' ';
            rounds_ += names[i];
            rounds_ += '=';
            rounds_ += v[i].text();
        }
        rounds_ += '\n';
    }

private:
    std::string rounds_;
};

bool ReadAll(std::FILE* in, std::string& out) {
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) out.append(buf, n);
    return !std::ferror(in);
}

int Digest(const std::string* text, bool trace) {
    std::string message;
    if (text) {
        message = *text;
    } else if (!ReadAll(stdin, message)) {
        std::cerr << "talvoren-cli: cannot read standard input\n";
        return 1;
    }
    RunState state;
    const std::string padded = PaddedHex(message);
    if (trace) {
        PrintTrace printer;
        HashPadded(state, padded, printer);
    } else {
        HashPadded(state, padded);
    }
    std::cout << DigestText(state) << '\n';
    return 0;
}

struct CalcOp {
    int entry;
    bool one_word;
};

const std::map<std::string, CalcOp> kCalcOps{
    {"rotr", {0, true}}, {"shr", {1, true}},    {"xor", {2, false}},    {"and", {3, false}},
    {"add", {4, false}}, {"sum0", {5, true}},   {"sum1", {6, true}},    {"sigma0", {7, true}},
    {"sigma1", {8, true}}};

int Calc(const std::string& op_name, const std::vector<std::string>& words, const std::string& n) {
    const CalcOp op = kCalcOps.at(op_name);
    if (op.one_word && words.size() != 1) {
        std::cerr << "talvoren-cli: calc " << op_name << " takes exactly one word\n";
        return kUsageError;
    }
    TestFields fields;
    fields.op = op.entry;
    fields.Tn = n;
    for (std::size_t i = 0; i < words.size(); ++i) fields.Tin[i] = words[i];
    CalcOperation(fields);

    std::cout << "Tout       " << fields.Tout << '\n';
    const std::size_t shown = op.one_word ? 1 : 3;
    for (std::size_t i = 0; i < shown; ++i)
        std::cout << "Tinbin(" << i << ")  " << fields.Tinbin[i] << '\n';
    std::cout << "ToutBin    " << fields.ToutBin << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Hex-word SHA-256 and the word calculator of Talvoren", "talvoren-cli"};
    app.set_version_flag("--version", std::string("talvoren-cli ") + TALVOREN_VERSION);
    app.require_subcommand(1);

    auto* digest = app.add_subcommand("digest", "Print the SHA-256 digest of TEXT or of all of standard input");
    std::string text;
    bool trace = false;
    auto* text_opt = digest->add_option("--text", text, "Hash this text instead of standard input");
    digest->add_flag("--trace", trace, "Also print W(0..63) and a..h after every round, per block");

    auto* calc = app.add_subcommand("calc", "Apply one operation of the test window to typed words");
    std::string op_name;
    std::vector<std::string> words;
    std::string n = "0";
    std::vector<std::string> names;
    for (const auto& [name, op] : kCalcOps) names.push_back(name);
    calc->add_option("OP", op_name, "rotr, shr, xor, and, add, sum0, sum1, sigma0 or sigma1")
        ->required()
        ->check(CLI::IsMember(names));
    calc->add_option("WORDS", words, "One to three words; missing ones stay 00000000")
        ->required()
        ->expected(1, 3);
    calc->add_option("--n", n, "Count for rotr and shr, read as the window reads its n field");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "talvoren-cli: " << e.what() << " (see --help)\n";
        return kUsageError;
    }

    if (*digest) return Digest(*text_opt ? &text : nullptr, trace);
    return Calc(op_name, words, n);
}
