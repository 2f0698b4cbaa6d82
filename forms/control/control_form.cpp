/*
 * Holds the main form's control table and the handlers that turn field changes and clicks into run
 * state for the hash search. A Calc click loops over session_.run(), which reads the message and
 * limit back through this form and hands it hashes through showHash(). Hashes that are no block
 * wait in waiting_hash_ and reach the fields later; a block is written at once. The handlers share
 * state_ with the search, and several return early while state_.searching is set, so that fields
 * written by the run do not reset it. Setting a text can run a change handler, so write order
 * matters.
 */
#include "forms/control/control_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "block_header/reference_header.h"
#include "display/display.h"
#include "engine/message.h"
#include "engine/search.h"
#include "engine/search_input.h"
#include "hexword/hexword.h"

namespace talvoren::forms {
namespace {

using K = ControlKind;

// One row per ControlId, in the order of the enum. The quoted name is the key by which
// ControlWindow finds a widget for its accessible text, its width and its Yes/No behaviour, so a
// name changed here must change in the tables there too. The text after the kind is the starting
// text; TestCase starts as 1, which is the case load() then loads.
constexpr std::array<ControlEntry<ControlId>, kControlCount> kControls{{
    {ControlId::CalcButton,
     {"CommandMain", K::Button, "Calc", 240, 240, 855, 375, 4, "One hash; with Auto on, hashes until Stop"}},
    {ControlId::EndButton,
     {"CommandEnd", K::Button, "End", 1320, 240, 615, 375, 1, "Ends the program; during a run it reads Stop"}},
    {ControlId::AutoLabel, {"Lauto", K::Label, "Auto", 2160, 240, 375, 255, 28}},
    {ControlId::AutoSwitch,
     {"Tauto", K::TextField, "No", 2640, 240, 495, 375, 27,
      "Yes: Calc runs until Stop. Switching it resets the counters; Space, Enter or a click switches it"}},
    {ControlId::BlockNumberLabel, {"LMincnt", K::Label, "block #", 3360, 240, 615, 255, 19}},
    {ControlId::BlockNumber,
     {"TMincnt", K::TextField, "", 4080, 240, 615, 375, 18, "Blocks since the last reset; changes at every block"}},
    {ControlId::TestButton,
     {"Command1", K::Button, "Test", 5520, 360, 855, 375, 0, "Open the test window for single word operations"}},
    {ControlId::MessageLabel, {"LMsg", K::Label, "Msg", 120, 840, 495, 375, 3}},
    {ControlId::Message,
     {"TMsg", K::TextField, kStartMessage, 720, 840, 2055, 375, 2,
      "The message; each hash appends the nonce's digits; typing resets the counters"}},
    {ControlId::NonceLabel, {"LNonce", K::Label, "Nonce", 3000, 840, 495, 255, 11}},
    {ControlId::Nonce,
     {"TNonce", K::TextField, " ", 3600, 840, 1095, 375, 7,
      "The nonce the next hash uses; empty: the message alone; changes with every hash"}},
    {ControlId::PaddedMessage,
     {"TMsg1", K::TextField, "", 120, 1440, 12255, 375, 14,
      "Message and nonce as padded hex, 128 digits a block; changes when the message changes, and with every hash",
      true}},
    {ControlId::DigestLabel, {"LHash", K::Label, "Hash", 120, 1920, 615, 375, 6}},
    {ControlId::Digest,
     {"THash", K::TextField, "", 960, 1920, 6375, 375, 5,
      "Digest of the latest hash, 64 hex digits; changes with every hash", true}},
    {ControlId::FirstWordLabel, {"LNumber", K::Label, "Number", 120, 2400, 615, 255, 9}},
    {ControlId::FirstWordNumber,
     {"TNumber", K::TextField, "", 960, 2400, 1215, 375, 8,
      "The digest's first word as a number; changes with every hash"}},
    {ControlId::HashesLabel, {"Lcycle", K::Label, "Cycle", 2400, 2400, 495, 255, 35}},
    {ControlId::Hashes,
     {"Tcycle", K::TextField, "", 3480, 2400, 1215, 375, 34,
      "Hashes since the last reset or Stop, as counted at the latest block; changes at every block"}},
    {ControlId::IoLabel, {"Lio", K::Label, "IO", 5520, 2400, 375, 255, 26}},
    {ControlId::IoSwitch,
     {"Tio", K::TextField, "No", 6480, 2400, 495, 375, 25,
      "Yes: every block record is appended to the data file, Talvoren.Data.txt; Space, Enter or a click switches it"}},
    {ControlId::MinimumLabel, {"LMinimum", K::Label, "Minimum", 120, 2880, 615, 255, 13}},
    {ControlId::MinimumNumber,
     {"TMin", K::TextField, "", 960, 2880, 1215, 375, 10,
      "First word of the latest block, as a number; changes at every block"}},
    {ControlId::MinimumWordLabel, {"LMin1", K::Label, "Hexadecimal", 2400, 2880, 975, 255, 43}},
    {ControlId::MinimumWord,
     {"TMin1", K::TextField, "", 3480, 2880, 1215, 375, 12,
      "First word of the latest block, as a hex word; changes at every block", true}},
    {ControlId::TestCaseLabel, {"LTest", K::Label, "Msg Test", 5520, 3000, 855, 255, 37}},
    {ControlId::TestCase,
     {"TTest", K::TextField, "1", 6480, 3000, 495, 375, 36,
      "1 to 5 loads a test case's message and nonce as you type"}},
    {ControlId::BlockNonceLabel, {"LNonce1", K::Label, "Nonce", 120, 3360, 495, 255, 17}},
    {ControlId::BlockNonce,
     {"TNonce1", K::TextField, " ", 960, 3360, 1215, 375, 16, "Nonce of the latest block; changes at every block"}},
    {ControlId::DeltaTimeLabel, {"LDtime", K::Label, "Delta time", 2400, 3360, 975, 255, 24}},
    {ControlId::DeltaTime,
     {"TDtime", K::TextField, "", 3480, 3360, 1215, 375, 15,
      "Seconds from the first to the latest block; runs on through Stop and Calc (New sequence, Ctrl+N, starts "
      "it again); changes at every block"}},
    {ControlId::ContinueLabel, {"LContinue", K::Label, "Continue", 5520, 3600, 735, 375, 39}},
    {ControlId::ContinueSwitch,
     {"TContinue", K::TextField, "No", 6480, 3600, 495, 375, 38,
      "Yes: a run that ends without Stop goes on with the next message; Space, Enter or a click switches it"}},
    {ControlId::SecondsPerHashLabel, {"LAvgNonce", K::Label, "Avg/Cycle", 120, 3840, 855, 255, 21}},
    {ControlId::SecondsPerHash,
     {"TAvgCycle", K::TextField, " ", 960, 3840, 1215, 375, 20,
      "Seconds per hash: Delta time divided by Cycle; after a pause not a rate, as Cycle starts again at Stop; "
      "changes at every block"}},
    {ControlId::SecondsPerBlockLabel, {"LAvgCnt", K::Label, "Avg/block", 2400, 3840, 1095, 255, 23}},
    {ControlId::SecondsPerBlock,
     {"TAvgCnt", K::TextField, " ", 3480, 3840, 1215, 375, 22, "Seconds per block; changes at every block"}},
    {ControlId::VolumeLabel, {"LVolume", K::Label, "Volume", 120, 4320, 735, 255, 33}},
    {ControlId::Volume,
     {"TVolume", K::TextField, " ", 960, 4320, 1215, 375, 31,
      "Cycle times the first word of the latest block; changes at every block"}},
    {ControlId::AverageVolumeLabel, {"LAverage", K::Label, "Average ", 2400, 4320, 855, 255, 32}},
    {ControlId::AverageVolume,
     {"TAverage", K::TextField, " ", 3480, 4320, 1215, 375, 30,
      "Average volume of the blocks; changes at every block"}},
    {ControlId::LimitLabel, {"LLowLimit", K::Label, "Low Limit", 120, 5040, 735, 255, 41}},
    {ControlId::LimitHex,
     {"THLimit", K::TextField, "0", 960, 5040, 1215, 375, 42,
      "The limit as a hex word: white with 8 digits, yellow with 7 or 9, red otherwise; the next Calc takes it up",
      true}},
    {ControlId::Limit,
     {"Tlimit", K::TextField, "0", 2280, 5040, 1095, 375, 29,
      "The limit as a decimal number; the next Calc takes it up"}},
    {ControlId::LowLimit,
     {"TLowLimit", K::TextField, "0", 3480, 5040, 1215, 375, 40,
      "The limit as a fraction of ffffffff; the next Calc takes it up"}},
}};
// A ControlId moved without its row stops the build here, instead of giving one control the name
// and place of another.
static_assert(InIdOrder(kControls), "the control table must follow the order of ControlId");
constexpr auto kLayouts = LayoutsOf(kControls);

// Nine decimals cannot tell the smallest limits apart: 1 divided by 4294967295 is about
// 0.00000000023. The fraction is therefore for display, and a run takes its limit from the decimal
// field.
constexpr const char* kFractionMask = "##.#########";

// Shared by test cases 2, 3 and 4, which differ only in their nonce.
const char* const kCase2 = "The Times 03/Jan/2009 Chancellor on the brink of second bailout for banks";

// A Yes/No field switched by a click; returns whether it is now Yes.
bool SwitchYesNo(Control& field) {
    // The field's text is the switch's own memory; a text other than Yes counts as No and becomes
    // Yes.
    const bool on = field.text() != "Yes";
    field.setText(on ? "Yes" : "No");
    return on;
}

// Nonce from a nonce field: its leading number, or no nonce when empty.
// The nonce field read: empty is the message alone.
Nonce NonceOf(const std::string& text) { return text.empty() ? Nonce() : Nonce::fromNumber(LeadingNumber(text)); }

// Runs on scope exit, also when the search throws.
template <class F>
struct Finally {
    // Held by value, but the lambdas used here capture locals by reference, so the guard has to be
    // declared after the variables it touches.
    F f;
    // A destructor is noexcept by default, so an exception leaving f would terminate the program.
    // A copied guard would run f twice.
    ~Finally() { f(); }
};
// Lets a guard be declared from a lambda without naming its type; before C++20 an aggregate
// template cannot deduce F without this guide.
template <class F>
Finally(F) -> Finally<F>;

}  // namespace

// Counts up from the last character and carries to the left past 'z': "Ab" becomes "Ac", "Az"
// becomes "BA", and "zz" starts over as "AA" without growing. An empty message stays empty.
void NextMessage(std::string& message) {
    // Only ever shortens. The text of test case 2 is cut to "The Times " and its final blank then
    // steps to '!', giving "The Times!".
    message.resize(std::min<std::size_t>(message.size(), 10));
    // Codes are counted as whole numbers, so a byte above 'z' (up to 255)
    // wraps to 'A' like 'z' does instead of overflowing.
    for (std::size_t i = message.size(); i-- > 0;) {
        const int next = static_cast<unsigned char>(message[i]) + 1;
        if (next <= 'z') {
            message[i] = static_cast<char>(next);
            return;
        }
        // The carry: this place starts again and the loop goes on to the character on its left.
        message[i] = 'A';
    }
}

// Wires the handlers to the controls. The lambdas capture this, and the fields below keep
// addresses of members, so the form must stay where it was built for as long as its controls are
// used.
ControlForm::ControlForm(RunState& state, Host& host, Shell& shell)
    : FormOf("Control Form", 8775, 5520, kLayouts), state_(state), host_(host), shell_(shell), result_(geometry()) {
    (*this)[ControlId::LimitHex].setBackground(kWhite);

    (*this)[ControlId::CalcButton].on_click = [this] { onCalcClicked(); };
    (*this)[ControlId::EndButton].on_click = [this] { onEndClicked(); };
    (*this)[ControlId::TestButton].on_click = [this] { onTestClicked(); };
    (*this)[ControlId::AutoSwitch].on_click = [this] { onAutoClicked(); };
    (*this)[ControlId::IoSwitch].on_click = [this] { onIoClicked(); };
    (*this)[ControlId::ContinueSwitch].on_click = [this] { onContinueClicked(); };
    (*this)[ControlId::LimitHex].on_change = [this] { onLimitHexChanged(); };
    (*this)[ControlId::Limit].on_change = [this] { onLimitChanged(); };
    (*this)[ControlId::Message].on_change = [this] { onMessageChanged(); };
    (*this)[ControlId::Nonce].on_change = [this] { onNonceChanged(); };
    (*this)[ControlId::Nonce].on_click = [this] { onNonceClicked(); };
    (*this)[ControlId::TestCase].on_change = [this] { onTestCaseChanged(); };
    // Ending from the test window takes the same path as the End button, so a run in progress
    // unwinds in the same way.
    test_.on_end = [this] { endProgram(); };
    // Kept as a member because the four fields below receive its address, together with that of
    // hash_waiting_, rather than a copy. These are the fields writeHashFields() fills.
    write_waiting_hash_ = [this] { writeWaitingHash(); };
    for (ControlId id : {ControlId::Nonce, ControlId::PaddedMessage, ControlId::FirstWordNumber, ControlId::Digest})
        (*this)[id].setWaitingWrite(&hash_waiting_, &write_waiting_hash_);
    // A record is added while the Message field and the nonce text still
    // hold what the record's hash took.
    result_.hash_source = [this] { return HashSource{(*this)[ControlId::Message].text(), state_.nonce_text}; };
}

namespace {

// The leading number of a field, rounded half to even and held to lo..hi: a
// value outside is clamped (never cast out of range) and reported.
template <class Int>
Int ReadWholeNumber(const std::string& text, const char* what, Host& host,
                    double lo = static_cast<double>(std::numeric_limits<Int>::min()),
                    double hi = static_cast<double>(std::numeric_limits<Int>::max())) {
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(LeadingNumber(text));
    double used = rounded;
    // NaN has to be caught first: it compares false with both bounds and would otherwise reach the
    // cast, where it has no integer value.
    if (std::isnan(rounded))
        used = 0;
    else if (rounded > hi)
        used = hi;
    else if (rounded < lo)
        used = lo;
    // Also true for NaN, which is unequal to everything, so a text read as NaN is reported too and
    // the run uses 0.
    if (used != rounded) {
        host.report(std::string("The ") + what + " " + PlainNumberText(rounded) + " is outside the range " +
                    PlainNumberText(lo) + " to " + PlainNumberText(hi) + "; this run uses " + PlainNumberText(used) +
                    ".");
    }
    // By now the value is whole and within lo to hi, which is what makes the conversion defined.
    return static_cast<Int>(used);
}

}  // namespace

// Reads the field at the time of the call, so a run sees the text as it stands then.
std::string ControlForm::message() const { return (*this)[ControlId::Message].text(); }

// Changes no field: a value held to its range is reported through host while the field goes on
// showing what was typed.
ControlForm::Limits ControlForm::readLimits(Host& host) const {
    Limits limits;
    // Every limit a hex word can express counts, ffffffff included; a
    // negative limit may go down to -2^31.
    limits.limit = ReadWholeNumber<std::int64_t>((*this)[ControlId::Limit].text(), "limit", host,
                                                 static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                                 static_cast<double>(kLargestLimit));
    // The field normally holds a fraction, so rounding leaves 0 or 1: 0.5 gives 0 and 0.7 gives 1.
    // A typed 40000 is reported and held to 32767.
    limits.low_limit = ReadWholeNumber<std::int16_t>((*this)[ControlId::LowLimit].text(), "low limit", host);
    return limits;
}

// Takes each hash the search shows. One that is no block is only copied into waiting_hash_,
// replacing whatever waited there; a block writes its own fields and the figures straight away.
// The search calls this with state_.searching set, which keeps onNonceChanged() from resetting the
// run when the nonce field is written.
void ControlForm::showHash(const ShownHash& hash) {
    const RunState& s = hash.state;
    const HashOutcome& o = hash.outcome;
    // Taken for every hash, block or not, so that latestHash() can name the source of the digest
    // even after the nonce has moved on. assign() can reuse the strings' storage, which matters at
    // this call rate.
    latest_hash_.message.assign((*this)[ControlId::Message].text());
    latest_hash_.nonce_text.assign(s.nonce_text);
    if (!o.block) {
        // Kept, not written: the fields get it when someone looks.
        waiting_hash_.with_nonce = !s.nonce.alone();
        // Copies, because the fields may be written long after this call has returned and the
        // state has moved to another hash.
        waiting_hash_.nonce_text.assign(s.nonce_text);
        waiting_hash_.padded.assign(hash.padded);
        waiting_hash_.first_word = s.first_word;
        waiting_hash_.digest = hash.digest;
        hash_waiting_ = true;
        // No field text is set on this path, so the form has to be marked as changed by hand.
        markChanged();
        return;
    }
    hash_waiting_ = false;  // this hash's fields replace what waited
    writeHashFields(!s.nonce.alone(), s.nonce_text, hash.padded, s.first_word, hash.digest);
    // The first block of a sequence leaves the previous block's nonce.
    if (!o.first_block) (*this)[ControlId::BlockNonce].setText(s.nonce_text);
    (*this)[ControlId::Hashes].setText(NumberText(static_cast<double>(s.hashes)));
    (*this)[ControlId::MinimumNumber].setText(NumberText(s.first_word));
    (*this)[ControlId::MinimumWord].setText(hash.digest[0].text());
    (*this)[ControlId::DeltaTime].setText(MaskFormat(o.figures.delta_seconds, "######.##"));
    (*this)[ControlId::BlockNumber].setText(NumberText(static_cast<double>(s.block_number)));
    (*this)[ControlId::SecondsPerHash].setText(MaskFormat(o.figures.seconds_per_hash, "###.####"));
    (*this)[ControlId::SecondsPerBlock].setText(MaskFormat(o.figures.seconds_per_block, "###.####"));
    (*this)[ControlId::Volume].setText(PlainNumberText(s.volume));
    (*this)[ControlId::AverageVolume].setText(PlainNumberText(std::floor(s.average_volume)));
}

// Common end of both paths, for a block and for a hash that waited. Outside a run the nonce write
// would reach onNonceChanged() and reset the sequence, so callers get here while searching is
// still set.
void ControlForm::writeHashFields(bool with_nonce, std::string_view nonce_text, std::string_view padded,
                                  double first_word, const Digest& digest) {
    // Without a nonce the field keeps what it shows.
    if (with_nonce) (*this)[ControlId::Nonce].setText(nonce_text);
    (*this)[ControlId::PaddedMessage].setText(padded);
    (*this)[ControlId::FirstWordNumber].setText(NumberText(first_word));
    // Eight words of 8 digits make the 64 digits of the field; clearing first keeps the string's
    // storage for the next digest.
    digest_text_.clear();
    for (const HexWord& word : digest) digest_text_ += word.text();
    (*this)[ControlId::Digest].setText(digest_text_);
}

// Runs when a waiting field is read and once more as each search ends. Without a waiting hash it
// does nothing, so repeated calls are harmless to the fields.
void ControlForm::writeWaitingHash() {
    if (!hash_waiting_) return;
    hash_waiting_ = false;  // first: the writes below go through the same fields
    const WaitingHash& h = waiting_hash_;
    writeHashFields(h.with_nonce, h.nonce_text, h.padded, h.first_word, h.digest);
}

// The Digest field decides: onMessageChanged() empties it, so a digest on show belongs to
// latest_hash_, while an empty field means no hash has been made of the message now shown.
HashSource ControlForm::latestHash() const {
    if (!(*this)[ControlId::Digest].text().empty()) return latest_hash_;
    return {(*this)[ControlId::Message].text(), state_.nonce_text};
}

// Sets the starting state, then the fields, then the windows' places. The test case comes before
// the limits because its message change resets the counters and the nonce.
void ControlForm::load() {
    RunState& s = state_;
    s.minimum.reset();
    s.block_number = 0;
    s.auto_on = false;
    s.hashes = 0;
    s.searching = false;

    // The field starts as 1, so the program opens with kStartMessage and no nonce.
    loadTestCase();

    WindowGeometry& g = geometry();
    g.top = 1;
    g.left = 1;
    g.outer_width = 5220;
    g.outer_height = 5310;

    // Showing the result window also loads it, so its position is set only afterwards.
    showWindow(FormId::Result);
    WindowGeometry& r = result_.geometry();
    r.top = g.top;
    // Places the result window against the right edge of this one: 1 + 5220 gives 5221.
    // outer_width was filled a few lines above, so it can be dereferenced.
    r.left = g.left + *g.outer_width;

    s.month_days = kMonthDays;
    s.continue_on = false;
    (*this)[ControlId::LowLimit].setText(MaskFormat(0, kFractionMask));
    s.limit = 0;
    // The limit is 0 here; a double holds every limit exactly anyway.
    (*this)[ControlId::Limit].setText(PlainNumberText(static_cast<double>(s.limit)));
    // The hex field is written last. If its text changes, its handler rewrites the decimal and
    // fraction fields from the same value and sets the background by the number of digits.
    std::string hex;
    DecToHex(static_cast<double>(s.limit), hex);
    (*this)[ControlId::LimitHex].setText(hex);
}

// The inner loop repeats the search while Auto is on and no stop was asked for; the outer loop
// moves to the next message when Continue is on. Events come in during yield(), so another Calc
// click can enter this method again before the first call has returned.
void ControlForm::onCalcClicked() {
    if (ending_) return;
    // Counts nested calls as well. newSequence() relies on it, because searching is false during
    // the yield between two searches although the run is not over.
    ++run_depth_;
    Finally leave{[this] { --run_depth_; }};
    RunState& s = state_;
    Control& end_button = (*this)[ControlId::EndButton];
    for (;;) {
        // The caption is more than a label: onEndClicked() reads it to choose between stopping the
        // run and ending the program.
        end_button.setText("Stop");
        // Cleared once per message and not per pass, so a stop asked for during any pass or yield
        // is still seen by the loop condition. A nested run that was stopped leaves it set, and
        // the outer call then stops too.
        s.stop_requested = false;
        do {
            s.searching = true;
            {
                // The waiting fields are written while the search still
                // runs: the nonce field's handler would reset it otherwise.
                Finally idle{[this, &s] {
                    writeWaitingHash();
                    s.searching = false;
                }};
                session_.run(*this);
            }
            // Once the program ends, no further event may run a handler.
            if (ending_) return;
            // With searching off, this is where the handlers that ignore changes during a search
            // can act, and where a Stop click between two passes gets in.
            host_.yield();
            if (ending_) return;
        } while (!s.stop_requested && s.auto_on);
        end_button.setText("End");
        if (!s.continue_on || s.stop_requested) return;
        // The loop above ended without a stop, so auto_on is false at this point; left so, the
        // next message would get a single pass.
        s.auto_on = true;
        std::string message = (*this)[ControlId::Message].text();
        NextMessage(message);
        (*this)[ControlId::Message].setText(message);
        // The message change has normally reset all this already. An empty message stays the same
        // under NextMessage(), though, and then no change handler runs, so the reset is repeated
        // here.
        s.block_number = 0;
        s.minimum.reset();
        s.hashes = 0;
        s.nonce = Nonce();
    }
}

// The first click during a run stops it and turns the caption back to End, so a second click ends
// the program.
void ControlForm::onEndClicked() {
    Control& button = (*this)[ControlId::EndButton];
    if (button.text() == "Stop") {
        button.setText("End");
        state_.stop_requested = true;
        // Only the hash count starts again at Stop; the block number and the minimum are kept, so
        // the next Calc continues the sequence.
        state_.hashes = 0;
        host_.yield();
    } else {
        endProgram();
    }
}

// Later calls return at once, so quit() is asked for a single time. ending_ is set first because
// onCalcClicked() tests it after each search and each yield, and stop_requested lets the loops run
// out.
void ControlForm::endProgram() {
    if (ending_) return;
    ending_ = true;
    state_.stop_requested = true;
    shell_.quit();
}

void ControlForm::onTestClicked() { showWindow(FormId::Test); }

// An id other than Result or Test means the control form itself. The result form is loaded before
// it becomes visible.
void ControlForm::showWindow(FormId id) {
    Form& form = id == FormId::Result ? static_cast<Form&>(result_)
                 : id == FormId::Test ? static_cast<Form&>(test_)
                                      : static_cast<Form&>(*this);
    if (id == FormId::Result) result_.ensureLoaded();
    // Also when visible: the shell brings a covered or minimised window back.
    form.setVisible(true);
    shell_.showWindow(id);
}

// Only records that the window is hidden; the form and its contents stay, and closing the control
// form changes nothing here.
void ControlForm::windowClosed(FormId id) {
    if (id == FormId::Result) result_.setVisible(false);
    if (id == FormId::Test) test_.setVisible(false);
}

// Switching in either direction starts a new sequence without a nonce; the other two switches
// leave the counters alone.
void ControlForm::onAutoClicked() {
    state_.auto_on = SwitchYesNo((*this)[ControlId::AutoSwitch]);
    resetWithoutNonce();
}

void ControlForm::onIoClicked() { state_.io_on = SwitchYesNo((*this)[ControlId::IoSwitch]); }

void ControlForm::onContinueClicked() { state_.continue_on = SwitchYesNo((*this)[ControlId::ContinueSwitch]); }

// The typed text is reduced to its hex digits, and the decimal and fraction fields follow from it.
// For 80000000 they show 2147483648 and a fraction of 0.5. While a search runs the text is left as
// typed.
void ControlForm::onLimitHexChanged() {
    if (state_.searching) return;
    Control& f = (*this)[ControlId::LimitHex];
    std::string typed = f.text();
    std::string s;
    KeepHexDigits(typed, s);
    // Writing the cleaned text into the field being handled settles at once, because cleaning it a
    // second time changes nothing.
    f.setText(s);
    // The colour goes by length alone: one digit too few or too many is yellow, and an empty field
    // is red.
    f.setBackground(s.size() == 8 ? kWhite : (s.size() == 7 || s.size() == 9) ? kYellow : kRed);
    const double v = HexToDec(s);
    (*this)[ControlId::Limit].setText(NumberText(v));
    (*this)[ControlId::LowLimit].setText(MaskFormat(v / kMaxWord, kFractionMask));
    // Needed even though a new decimal text resets as well: going from ff to 0ff leaves the value
    // at 255, so the decimal field does not change and its handler does not run.
    resetWithoutNonce();
}

// Updates the fraction but not the hex field, so the two limit handlers cannot call each other in
// a circle. After a decimal entry the hex field still shows the earlier word.
void ControlForm::onLimitChanged() {
    const double v = LeadingNumber((*this)[ControlId::Limit].text());
    (*this)[ControlId::LowLimit].setText(MaskFormat(v / kMaxWord, kFractionMask));
    resetWithoutNonce();
}

// Starts a new sequence for the new text and previews its padding without a nonce. Emptying the
// digest makes latestHash() fall back to the message on screen.
void ControlForm::onMessageChanged() {
    if (state_.searching) return;
    resetWithoutNonce();
    state_.nonce_text.clear();
    // PaddedHex counts blocks without the old 16-bit bound, so long messages
    // preview correctly.
    (*this)[ControlId::PaddedMessage].setText(PaddedHex((*this)[ControlId::Message].text()));
    (*this)[ControlId::Digest].setText("");
}

bool ControlForm::newSequence() {
    // Both tests are needed: searching covers a search at work, run_depth_ the yields between the
    // searches of one run.
    if (state_.searching || run_depth_ > 0) return false;
    onMessageChanged();
    return true;
}

void ControlForm::onNonceChanged() {
    if (state_.searching) return;
    const std::string text = (*this)[ControlId::Nonce].text();
    state_.nonce_text = text;
    // The reset clears state_.nonce, so it has to come before the field's number is stored.
    resetSequence();
    state_.nonce = NonceOf(text);
}

// Takes the nonce from the field without resetting the counters, unlike a change of its text; the
// hash and block counts go on.
void ControlForm::onNonceClicked() {
    const std::string text = (*this)[ControlId::Nonce].text();
    state_.nonce_text = text;
    const Nonce nonce = NonceOf(text);
    // The count no longer follows the nonces: a new stretch in the file.
    if (nonce != state_.nonce) session_.dataFile().startStretch();
    state_.nonce = nonce;
}

void ControlForm::onTestCaseChanged() { loadTestCase(); }

// Clears the counters, the minimum, the nonce in the state and the result lines. The nonce field
// and nonce_text are left to the callers.
void ControlForm::resetSequence() {
    state_.block_number = 0;
    state_.minimum.reset();
    state_.hashes = 0;
    state_.nonce = Nonce();
    for (int i = 0; i < kResultLines; ++i) result_.setLine(i, " ");
}

void ControlForm::resetWithoutNonce() {
    resetSequence();
    // A changed field runs onNonceChanged, which resets once more and reads
    // the empty field as no nonce.
    (*this)[ControlId::Nonce].setText("");
}

void ControlForm::loadNonce(const Nonce& nonce, const std::string& text) {
    (*this)[ControlId::Nonce].setText(text);
    // Set directly as well: the field may have held the text already, and
    // during a run its change handler does nothing.
    state_.nonce_text = text;
    // Written after the field, whose change handler may just have reset the state and read the
    // nonce back from the text.
    state_.nonce = nonce;
}

// Every case starts its run with its own nonce (cases 1 and 2 with none):
// the message goes first, because its change resets the nonce.
void ControlForm::loadTestCase() {
    // The comparisons are exact, so 2.5, 0 or 6 loads nothing and the message stays, though a new
    // stretch is still begun in the data file.
    const double t = LeadingNumber((*this)[ControlId::TestCase].text());
    // During a run the count goes on under another message or nonce.
    session_.dataFile().startStretch();
    Control& message = (*this)[ControlId::Message];
    if (t == 1 || t == 2) {
        message.setText(t == 1 ? kStartMessage : kCase2);
        loadNonce(Nonce(), "");
    } else if (t == 3 || t == 4) {
        // The nonce's own text goes into the field, so what is shown and what the state holds come
        // from one value.
        const Nonce n = Nonce::ofWhole(t == 3 ? 2083236893 : 1388185038);
        message.setText(kCase2);
        loadNonce(n, n.text());
    } else if (t == 5) {
        // Building the header also leaves its nonce in state_. That nonce is copied out before the
        // message is set, because the message change would clear it.
        const std::string header = ReferenceHeader(277316, state_);
        // The field shows the nonce as cases 3 and 4 do, with its leading blank.
        const Nonce n = state_.nonce;
        message.setText(header);
        loadNonce(n, n.text());
    }
}

}  // namespace talvoren::forms
