#pragma once
// "Control Form": the main window's controls and handlers, free of any
// window toolkit. The search reads and writes it through ControlPort.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/message.h"
#include "engine/ports.h"
#include "engine/run_state.h"
#include "engine/search.h"
#include "engine/search_session.h"
#include "forms/core/form.h"
#include "forms/result/result_form.h"
#include "forms/word_ops/test_form.h"

namespace talvoren::forms {

// The control form's controls; each keeps its designed name as the widget's
// object name (see the README's glossary).
enum class ControlId : std::size_t {
    CalcButton,
    EndButton,
    AutoLabel,
    AutoSwitch,
    BlockNumberLabel,
    BlockNumber,
    TestButton,
    MessageLabel,
    Message,
    NonceLabel,
    Nonce,
    PaddedMessage,
    DigestLabel,
    Digest,
    FirstWordLabel,
    FirstWordNumber,
    HashesLabel,
    Hashes,
    IoLabel,
    IoSwitch,
    MinimumLabel,
    MinimumNumber,
    MinimumWordLabel,
    MinimumWord,
    TestCaseLabel,
    TestCase,
    BlockNonceLabel,
    BlockNonce,
    DeltaTimeLabel,
    DeltaTime,
    ContinueLabel,
    ContinueSwitch,
    SecondsPerHashLabel,
    SecondsPerHash,
    SecondsPerBlockLabel,
    SecondsPerBlock,
    VolumeLabel,
    Volume,
    AverageVolumeLabel,
    AverageVolume,
    LimitLabel,
    LimitHex,
    Limit,
    LowLimit,
};
inline constexpr std::size_t kControlCount = 44;

// The odometer over the first ten characters that gives the next message.
void NextMessage(std::string& message);

class ControlForm : public FormOf<ControlId>, public ControlPort {
public:
    ControlForm(RunState& state, Host& host, Shell& shell);

    ResultForm& result() { return result_; }
    TestForm& test() { return test_; }
    RunState& state() { return state_; }

    // ControlPort: the message and limit a run takes, and each hash it shows.
    std::string message() const override;
    std::int64_t limit(Host& host) override { return readLimits(host).limit; }
    void showHash(const ShownHash& hash) override;

    // The limit fields as a run reads them: their leading numbers rounded
    // half to even and held to what a run can use; a value held is reported
    // through host. The low limit is only read, for that report: a block's
    // ratio below it does not end a run.
    struct Limits {
        std::int64_t limit = 0;
        std::int16_t low_limit = 0;
    };
    Limits readLimits(Host& host) const;

    // The message and nonce of the hash whose digest the Digest field shows;
    // before any hash, the message with the nonce as it stands.
    HashSource latestHash() const;

    // Handlers.
    void load();
    void onCalcClicked();
    void onEndClicked();
    void onTestClicked();
    void onAutoClicked();
    void onIoClicked();
    void onContinueClicked();
    void onLimitHexChanged();
    void onLimitChanged();
    void onMessageChanged();
    void onNonceChanged();
    void onNonceClicked();
    void onTestCaseChanged();

    void resetSequence();
    void loadTestCase();
    // "New sequence" (Ctrl+N): the counters start again as after a message
    // change, with the message kept; between runs only. False during a run.
    bool newSequence();

    // Ends the program: every loop unwinds at its next yield and none restarts.
    void endProgram();
    bool ending() const { return ending_; }
    // Calls of onCalcClicked in progress (nested ones included).
    int runDepth() const { return run_depth_; }

    // A window closed by the user; a later show makes it visible again.
    void windowClosed(FormId id);
    // Makes a window visible; one that is open already is brought to the
    // front by the shell (it may be covered or minimised).
    void showWindow(FormId id);

    // Where "IO" appends the block records; the data file in the current
    // directory unless the program was told otherwise.
    void setDataFile(std::string path) { session_.setDataFile(std::move(path)); }
    const std::string& dataFile() const { return session_.dataFile().path(); }

    // Hashing threads of the search, taken up by the next "Calc" outside a
    // run; kept for the program's life.
    void setThreads(unsigned threads) { session_.setThreads(threads); }
    unsigned threads() const { return session_.threads(); }
    SearchSession& session() { return session_; }

private:
    // resetSequence, and the nonce field emptied: after the reset the next hash takes
    // the message alone, and the field must not show a nonce it will not use.
    void resetWithoutNonce();
    // A test case's nonce, loaded after its message (whose change resets it).
    void loadNonce(const Nonce& nonce, const std::string& text);

    RunState& state_;
    Host& host_;
    Shell& shell_;
    ResultForm result_;
    TestForm test_;
    bool ending_ = false;
    int run_depth_ = 0;
    // One for the program's life: its data file remembers failures and where
    // a new stretch of the file begins across runs.
    SearchSession session_{state_, host_, result_};
    HashSource latest_hash_;  // taken when a hash is shown

    // The fields that change with every hash (nonce, padded message, number,
    // digest) are written when read, at the end of a run, or at the next
    // block: a run makes millions of hashes a second, a view looks 40 times
    // a second.
    struct WaitingHash {
        bool with_nonce = false;
        std::string nonce_text;
        std::string padded;
        double first_word = 0;
        Digest digest{};
    };
    void writeWaitingHash();
    void writeHashFields(bool with_nonce, std::string_view nonce_text, std::string_view padded, double first_word,
                         const Digest& digest);
    WaitingHash waiting_hash_;
    bool hash_waiting_ = false;
    std::function<void()> write_waiting_hash_;
    std::string digest_text_;  // the Digest field's text, built in place
};

}  // namespace talvoren::forms
