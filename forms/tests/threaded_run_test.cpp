// The Control Form's handlers during a run whose hashes are made ahead on
// worker threads: each keeps the effect it has with one thread, at the same
// moment, and nothing hashed for an input that has since changed is shown,
// recorded or written.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "display/display.h"
#include "engine/hash_source.h"
#include "engine/message.h"
#include "forms/control/control_form.h"
#include "testing/recording_shell.h"
#include "testing/scripted_host.h"
#include "testing/sha256_reference.h"
#include "testing/temp_dir.h"

namespace talvoren::forms {
namespace {

namespace fs = std::filesystem;

// Everything the user sees and the file gets, in order.
struct RunLog {
    // One string per yield, taken before that yield's action, so an action's effect can first show
    // in the next entry.
    std::vector<std::string> at_yields;  // the fields after every hash, as a view reads them
    std::vector<std::string> lines;      // the result lines at the end
    std::vector<std::string> reports;
    // The file's bytes as read back after the run; empty if it could not be opened.
    std::string data_file;
    // Counters of the run state, then the run depth and the number of quits, joined only to be
    // compared for equality.
    std::string statistics;
    friend bool operator==(const RunLog&, const RunLog&) = default;
};

// Declared ahead because Action takes a reference to it and HandlerRow, which holds an Action,
// comes before the class.
class ThreadedRun;
using Action = std::function<void(ThreadedRun& run, int yield)>;

struct HandlerRow {
    const char* fault;
    Action action;  // at every yield, after the workers have run ahead
};
// Found by GoogleTest through the namespace of HandlerRow; without it a failing row would be
// printed as raw bytes, since the struct has no stream operator.
void PrintTo(const HandlerRow& row, std::ostream* os) { *os << row.fault; }

class ThreadedRun {
public:
    // Brings a form to the point just before Calc. Runs that are to be compared differ only in the
    // two arguments, so whatever else the setup needs belongs here, where it is the same for each
    // thread count.
    explicit ThreadedRun(unsigned threads, const fs::path& data_file) {
        form.setThreads(threads);
        form.session().setChunk(40);
        form.setDataFile(data_file.string());
        form.load();
        form[ControlId::Message].setText("abc");
        form[ControlId::Limit].setText("300000000");
        click(ControlId::IoSwitch);
        click(ControlId::AutoSwitch);
    }

    void click(ControlId id) { form[id].click(); }
    std::string text(ControlId id) const { return form[id].text(); }

    // Clicks Calc once and collects the log. The actions run inside that click, from the host's
    // yield callback, so they meet the form in the middle of its run as a user's clicks would.
    RunLog run(const Action& action) {
        RunLog log;
        host.on_yield = [&](int n) {
            // Time moves by a fixed step per yield, not by the real clock, so figures that depend
            // on time can be equal for any number of threads.
            host.clock += 0.25;
            // The fields as a view would read them now; the digest is the
            // one of the message and nonce the form says it hashed.
            const HashSource latest = form.latestHash();
            // The digest field may still be empty, and then there is nothing to check.
            if (!text(ControlId::Digest).empty()) {
                // Recomputed with the reference implementation from the message and nonce the form
                // reports. A digest made ahead for an input that has since changed would differ
                // here, even in a run with no other run to compare with.
                EXPECT_EQ(text(ControlId::Digest), ReferenceSha256Hex(HashedText(latest)))
                    << "yield " << n << ": " << HashedText(latest);
            }
            // The separators keep neighbouring fields apart, so that text moving from one to the
            // next changes the entry.
            log.at_yields.push_back(text(ControlId::EndButton) + "|" + text(ControlId::Message) + "|" +
                                    text(ControlId::Nonce) + "|" + text(ControlId::Digest) + "|" +
                                    text(ControlId::Hashes) + "|" + text(ControlId::BlockNumber) + "|" +
                                    text(ControlId::MinimumWord) + "|" + text(ControlId::BlockNonce));
            // The latch: the workers are as far ahead as the ring lets them.
            form.session().waitForWorkersAhead();
            // Comes after the wait on purpose: the workers then already hold hashes for the old
            // input, which is the case the form has to discard. Without the wait this would depend
            // on scheduling.
            action(*this, n);
            // The rows click their last button at yield 60 or earlier, so 400 is reached only if
            // that click had no effect.
            ASSERT_LT(n, 400) << "the run did not stop";
        };
        // Returns when the run is over, nested runs included, so the lines below read final
        // values.
        click(ControlId::CalcButton);
        for (int i = 0; i < kResultLines; ++i) log.lines.push_back(form.result().lineText(i));
        log.reports = host.reports;
        // Binary, so that line endings are compared as written.
        std::ifstream in(form.dataFile(), std::ios::binary);
        log.data_file.assign(std::istreambuf_iterator<char>(in), {});
        // The optional minimum is written as 0 when there is none.
        log.statistics = NumberText(state.nonce.number()) + NumberText(static_cast<double>(state.hashes)) +
                         NumberText(state.minimum.value_or(0)) + NumberText(static_cast<double>(state.block_number)) +
                         NumberText(state.volume) + "|" + std::to_string(form.runDepth()) + "|" +
                         std::to_string(shell.quits);
        return log;
    }

    RunState state;
    testing::ScriptedHost host;
    testing::RecordingShell shell;
    // Must stay the last member: it is built from the three above, so they have to be constructed
    // before it and destroyed after it.
    ControlForm form{state, host, shell};
};

class HandlersDuringAThreadedRun : public ::testing::TestWithParam<HandlerRow> {
protected:
    // Each call builds a new form, state and host, and a data file named after the thread count,
    // such as data1.txt and data7.txt, so no run sees what another left behind.
    RunLog runWith(unsigned threads) {
        ThreadedRun run(threads, temp_.path() / ("data" + std::to_string(threads) + ".txt"));
        return run.run(GetParam().action);
    }
    testing::TempDir temp_{"talvoren-threaded-run"};
};

// The run with one thread is the expected result; the others must match it entry by entry. The
// fields are compared separately so that a failure tells which output differs.
TEST_P(HandlersDuringAThreadedRun, TakeEffectAsWithOneThread) {
    const RunLog one = runWith(1);
    // These two checks keep the comparison from passing on empty logs.
    EXPECT_GT(one.at_yields.size(), 10u);
    EXPECT_FALSE(one.data_file.empty());
    for (unsigned threads : {2u, 3u, 7u}) {
        const RunLog many = runWith(threads);
        EXPECT_EQ(many.at_yields, one.at_yields) << threads << " threads";
        EXPECT_EQ(many.lines, one.lines) << threads << " threads";
        EXPECT_EQ(many.reports, one.reports) << threads << " threads";
        EXPECT_EQ(many.data_file, one.data_file) << threads << " threads";
        EXPECT_EQ(many.statistics, one.statistics) << threads << " threads";
    }
}

// A row states no expected values, only what to do at which yield. A new row needs a unique name
// and an action that also ends the run, as Auto stays on until something stops it.
INSTANTIATE_TEST_SUITE_P(Handlers, HandlersDuringAThreadedRun,
                         ::testing::Values(HandlerRow{"MessageTypedIsHashedNextWithoutReset",
                                                      [](ThreadedRun& r, int n) {
                                                          // Yield 13 changes the input while hashes of "abc"
                                                          // are waiting; the run then goes on to yield 60 so
                                                          // that the log covers both messages.
                                                          if (n == 13) r.form[ControlId::Message].setText("xyz");
                                                          if (n == 60) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"DecimalLimitEditResetsAtOnceAndCountsAtTheNextCalc",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 20) r.form[ControlId::Limit].setText("900000000");
                                                          if (n == 45) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"TestCaseLoadedHashesItsNonceNext",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 9) r.form[ControlId::TestCase].setText("4");
                                                          if (n == 30) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"AutoOffEndsTheRunAfterTheHashInHand",
                                                      [](ThreadedRun& r, int n) {
                                                          // The constructor's click switched Auto on, so this
                                                          // one switches it off; the row needs no Stop.
                                                          if (n == 15) r.click(ControlId::AutoSwitch);
                                                      }},
                                           HandlerRow{"StopThenCalcAgainGoesOnFromTheNextNonce",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 12) r.click(ControlId::EndButton);
                                                          // Clicked from within the yield callback, while the
                                                          // first Calc click has not returned yet.
                                                          if (n == 13) r.click(ControlId::CalcButton);
                                                          if (n == 40) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"EndDuringTheRunUnwindsIt",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 17) {
                                                              r.click(ControlId::EndButton);  // Stop
                                                              r.click(ControlId::EndButton);  // End
                                                          }
                                                      }},
                                           HandlerRow{"ContinueMovesOnToTheNextMessage",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 1) r.click(ControlId::ContinueSwitch);
                                                          // Switches Auto off again with Continue on, so the
                                                          // run goes on under Continue alone until the Stop at
                                                          // 50.
                                                          if (n == 10) r.click(ControlId::AutoSwitch);
                                                          if (n == 50) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"CalcAgainInsideTheRunRunsNested",
                                                      [](ThreadedRun& r, int n) {
                                                          // Starts a second run on top of the one that is
                                                          // yielding. The run depth in the log shows whether
                                                          // both were left again.
                                                          if (n == 8) r.click(ControlId::CalcButton);
                                                          if (n == 30) r.click(ControlId::EndButton);
                                                      }},
                                           HandlerRow{"NonceClickedRestartsFromTheField",
                                                      [](ThreadedRun& r, int n) {
                                                          if (n == 11) r.click(ControlId::Nonce);
                                                          if (n == 35) r.click(ControlId::EndButton);
                                                      }}),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
