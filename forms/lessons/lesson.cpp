/*
 * Turns the JSON of a lesson file into a Lesson and back. ReadLesson checks size, JSON syntax,
 * format and version in that order, then lets Fields copy typed values into the structs, and last
 * runs LessonProblem on the finished lesson for the rules that a JSON type can't express. Nothing
 * of a refused file is handed out, only one message. WriteLesson checks nothing and uses the same
 * keys as the readers, so a new field has to be added on both sides or the file is refused as
 * holding an unknown field.
 */
#include "forms/lessons/lesson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <set>

#include "block_header/retarget.h"
#include "engine/hash_source.h"
#include "engine/nonce.h"

namespace talvoren::forms {
namespace {

const char* const kFormat = "talvoren-lesson";

// True for an empty string too, so callers that need digits test the length or emptiness
// themselves.
bool IsHex(std::string_view s) { return s.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos; }

// Hex pairs with blanks between pairs allowed, as the Rounds window takes them.
bool IsHexBytes(std::string_view s) {
    std::size_t digits = 0;
    for (const char c : s) {
        if (c == ' ') {
            if (digits % 2 != 0) return false;
            continue;
        }
        if (!IsHex(std::string_view(&c, 1))) return false;
        ++digits;
    }
    return digits % 2 == 0;
}

// The field is given with its full path, such as "rounds.nonce", because LessonProblem returns
// this message unchanged.
std::string NonceProblem(const std::string& nonce, const char* field) {
    if (!NonceTextOf(nonce))
        return std::string(field) + " \"" + nonce + "\" is not a whole number up to " + std::to_string(kLastExactNonce);
    return {};
}

// Reads the fields of one JSON object into typed values, and names the first
// that is missing, of the wrong type or unknown.
class Fields {
public:
    Fields(const QJsonObject& object, std::string where) : object_(object), where_(std::move(where)) {}

    // A missing key is no error: out keeps its value, which is how the defaults in the lesson
    // structs take effect. The same holds for flag and whole.
    void text(const char* key, std::string& out) {
        if (!present(key)) return;
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isString()) return wrong(key, "text");
        out = v.toString().toStdString();
    }
    void flag(const char* key, bool& out) {
        if (!present(key)) return;
        const QJsonValue v = object_.value(QLatin1String(key));
        if (!v.isBool()) return wrong(key, "true or false");
        out = v.toBool();
    }
    void whole(const char* key, int& out, int min, int max) {
        if (!present(key)) return;
        const QJsonValue v = object_.value(QLatin1String(key));
        const double d = v.toDouble(-1e300);
        // The range is tested before the cast below, since converting a double that doesn't fit an
        // int is undefined. The comparison with floor refuses 2.5 but lets 2.0 through as 2.
        if (!v.isDouble() || d < min || d > max || d != std::floor(d)) {
            if (problem_.empty())
                problem_ =
                    where_ + key + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max);
            return;
        }
        out = static_cast<int>(d);
    }
    // Keys the reader does not know: a typo would otherwise be lost silently.
    void onlyKnown() {
        for (const QString& key : object_.keys())
            if (!seen_.contains(key.toStdString()) && problem_.empty())
                problem_ = where_ + "unknown field \"" + key.toStdString() + "\"";
    }
    std::string& problem() { return problem_; }
    // Records the key even when the object lacks it. ReadLesson also calls this directly for keys
    // it handles itself, so that onlyKnown accepts them.
    bool present(const char* key) {
        seen_.insert(key);
        return object_.contains(QLatin1String(key));
    }

private:
    void wrong(const char* key, const char* kind) {
        // The first problem is kept and later ones are dropped, so the message names one field.
        if (problem_.empty()) problem_ = where_ + key + " must be " + kind;
    }
    // A reference, so the object must outlive the reader. The temporary that ReadLesson passes to
    // ReadRounds or ReadControl lives until that call has returned.
    const QJsonObject& object_;
    std::string where_;
    std::string problem_;
    std::set<std::string> seen_;
};

std::string ReadRounds(const QJsonObject& o, LessonRounds& r) {
    Fields f(o, "rounds.");
    f.text("message", r.message);
    f.flag("hex_bytes", r.hex_bytes);
    f.text("nonce", r.nonce);
    f.flag("compare", r.compare);
    f.text("compare_message", r.compare_message);
    f.text("compare_nonce", r.compare_nonce);
    // Block numbers in a file run up to 1048576.
    f.whole("block", r.block, 1, 1 << 20);
    f.whole("round", r.round, 0, 64);
    f.text("tab", r.tab);
    f.flag("bits", r.bits);
    f.text("header", r.header);
    f.text("header_nonce", r.header_nonce);
    f.text("retarget_steps", r.retarget_steps);
    f.text("retarget_seed", r.retarget_seed);
    f.onlyKnown();
    return f.problem();
}

std::string ReadControl(const QJsonObject& o, LessonControl& c) {
    Fields f(o, "control.");
    f.text("message", c.message);
    f.text("nonce", c.nonce);
    f.text("limit", c.limit);
    f.flag("auto", c.auto_on);
    f.flag("io", c.io_on);
    f.flag("continue", c.continue_on);
    f.onlyKnown();
    return f.problem();
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

const std::vector<std::string>& LessonWindowNames() {
    static const std::vector<std::string> kNames{"rounds", "result", "test", "statistics", "exercises"};
    return kNames;
}

// Returns at the first broken rule, so the order of the checks decides which message is seen. It
// works on the struct alone and can therefore judge a lesson that never was a file. Lengths are in
// bytes, not characters: a title of 150 two-byte letters takes 300 bytes and is refused.
std::string LessonProblem(const Lesson& lesson) {
    if (lesson.title.size() > 200) return "the title is longer than 200 bytes";
    if (lesson.text.size() > kMaxLessonTextBytes)
        return "the text is longer than " + std::to_string(kMaxLessonTextBytes) + " bytes";
    // The message below spells out the names again, so it has to change together with
    // LessonWindowNames. A name listed twice is accepted.
    for (const std::string& w : lesson.windows)
        if (std::ranges::find(LessonWindowNames(), w) == LessonWindowNames().end())
            return "windows: \"" + w + "\" is not a window (rounds, result, test, statistics, exercises)";
    if (const auto& r = lesson.rounds) {
        // Both messages are measured even when compare is off. With hex_bytes the limit applies to
        // the typed text, blanks included, not to the bytes it stands for.
        for (const std::string* m : {&r->message, &r->compare_message})
            if (m->size() > kMaxLessonMessageBytes)
                return "rounds: a message is longer than " + std::to_string(kMaxLessonMessageBytes) + " bytes";
        if (r->hex_bytes && !IsHexBytes(r->message)) return "rounds.message is not hex bytes (pairs of hex digits)";
        if (auto p = NonceProblem(r->nonce, "rounds.nonce"); !p.empty()) return p;
        if (auto p = NonceProblem(r->compare_nonce, "rounds.compare_nonce"); !p.empty()) return p;
        if (r->tab != "rounds" && r->tab != "constants" && r->tab != "block_check" && r->tab != "difficulty")
            return "rounds.tab \"" + r->tab + "\" is not rounds, constants, block_check or difficulty";
        if (r->block < 1) return "rounds.block must be 1 or more";
        if (r->round < 0 || r->round > 64) return "rounds.round must be from 0 to 64";
        // Blanks are not allowed here, unlike in a hex message: the digits must be exactly 76 or
        // 80 bytes written as pairs.
        if (!r->header.empty() && (!IsHex(r->header) || (r->header.size() != 152 && r->header.size() != 160)))
            return "rounds.header must be 152 or 160 hex digits";
        if (!r->header_nonce.empty() && !NonceTextOf(r->header_nonce))
            return "rounds.header_nonce \"" + r->header_nonce + "\" is not a whole number";
        std::string steps_problem;
        if (!r->retarget_steps.empty() && !ParseHashRateSteps(r->retarget_steps, steps_problem))
            return "rounds.retarget_steps: " + steps_problem;
        if (!r->retarget_seed.empty() && !ParseRetargetSeed(r->retarget_seed))
            return "rounds.retarget_seed \"" + r->retarget_seed + "\" is not a whole number from 0 to 2^64 - 1";
    }
    if (const auto& c = lesson.control) {
        if (c->message.size() > kMaxLessonMessageBytes)
            return "control.message is longer than " + std::to_string(kMaxLessonMessageBytes) + " bytes";
        if (c->message.find_first_of("\r\n") != std::string::npos) return "control.message holds a line break";
        if (auto p = NonceProblem(c->nonce, "control.nonce"); !p.empty()) return p;
        // IsHex alone would accept an empty or overlong text, so length is tested apart: "ff" and
        // "00c0ffee" pass, nine digits don't. An empty limit is valid.
        if (!c->limit.empty() && (c->limit.size() > 8 || !IsHex(c->limit)))
            return "control.limit \"" + c->limit + "\" is not a hex word (1 to 8 hex digits)";
    }
    return {};
}

LessonRead ReadLesson(std::string_view bytes) {
    // Tested before parsing, so an oversized input costs no JSON work. Exactly kMaxLessonBytes is
    // still accepted.
    if (bytes.size() > kMaxLessonBytes)
        return {std::nullopt, "the file is larger than 1 MB (" + std::to_string(bytes.size()) + " bytes)"};
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, "it is not a lesson file: damaged at byte " + std::to_string(error.offset) + " (" +
                                  error.errorString().toStdString() + ")"};
    if (!doc.isObject()) return {std::nullopt, "it is not a lesson file: no JSON object"};
    const QJsonObject root = doc.object();
    // A missing or non-text "format" becomes an empty string and fails here as well. Coming before
    // the field checks, this gives foreign JSON a fitting message instead of a complaint about
    // some unknown field.
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kFormat))
        return {std::nullopt, "it is not a lesson file: \"format\" is not \"talvoren-lesson\""};
    const QJsonValue version = root.value(QLatin1String("version"));
    // Refuses a missing version, "1" as text, 0 and 1.5. A whole number that is too high gets its
    // own message below.
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != std::floor(version.toDouble()))
        return {std::nullopt, "its format version is missing or not a whole number from 1"};
    // Compared and printed as a double, because a version such as 1e300 would not fit an int.
    if (version.toDouble() > kLessonVersion)
        return {std::nullopt, "it was made by a newer Talvoren (format version " +
                                  QString::number(version.toDouble(), 'g', 17).toStdString() +
                                  "; this one reads version " + std::to_string(kLessonVersion) + ")"};

    Lesson lesson;
    Fields f(root, "");
    // The two keys were read above and are only marked as known here.
    f.present("format");
    f.present("version");
    f.text("title", lesson.title);
    f.text("text", lesson.text);
    if (f.present("rounds")) {
        if (!root.value(QLatin1String("rounds")).isObject()) return {std::nullopt, "rounds must be an object"};
        LessonRounds r;
        // A problem inside a section returns at once, while a wrong title or text type waits in f
        // until the end. With both present, the section's problem is the one reported.
        if (auto p = ReadRounds(root.value(QLatin1String("rounds")).toObject(), r); !p.empty())
            return {std::nullopt, p};
        // An empty object still gives a section, filled with defaults, which is not equal to a
        // lesson without one. WriteLesson keeps that difference.
        lesson.rounds = r;
    }
    if (f.present("control")) {
        if (!root.value(QLatin1String("control")).isObject()) return {std::nullopt, "control must be an object"};
        LessonControl c;
        if (auto p = ReadControl(root.value(QLatin1String("control")).toObject(), c); !p.empty())
            return {std::nullopt, p};
        lesson.control = c;
    }
    if (f.present("windows")) {
        const QJsonValue windows = root.value(QLatin1String("windows"));
        if (!windows.isArray()) return {std::nullopt, "windows must be a list of window names"};
        for (const QJsonValue& w : windows.toArray()) {
            if (!w.isString()) return {std::nullopt, "windows must be a list of window names"};
            lesson.windows.push_back(w.toString().toStdString());
        }
    }
    f.onlyKnown();
    // Type errors come before LessonProblem, which would otherwise judge defaults left in place of
    // the refused values.
    if (!f.problem().empty()) return {std::nullopt, f.problem()};
    if (auto p = LessonProblem(lesson); !p.empty()) return {std::nullopt, p};
    return {lesson, {}};
}

// Sections are written only where the lesson has them, whereas the window list is written even
// when empty.
std::string WriteLesson(const Lesson& lesson) {
    QJsonObject root;
    root.insert("format", QLatin1String(kFormat));
    root.insert("version", kLessonVersion);
    root.insert("title", Q(lesson.title));
    root.insert("text", Q(lesson.text));
    if (const auto& r = lesson.rounds) {
        QJsonObject o;
        o.insert("message", Q(r->message));
        o.insert("hex_bytes", r->hex_bytes);
        o.insert("nonce", Q(r->nonce));
        o.insert("compare", r->compare);
        o.insert("compare_message", Q(r->compare_message));
        o.insert("compare_nonce", Q(r->compare_nonce));
        o.insert("block", r->block);
        o.insert("round", r->round);
        o.insert("tab", Q(r->tab));
        o.insert("bits", r->bits);
        o.insert("header", Q(r->header));
        o.insert("header_nonce", Q(r->header_nonce));
        // Only where set, so a lesson without a chain of its own opens in
        // builds from before the Difficulty tab.
        if (!r->retarget_steps.empty()) o.insert("retarget_steps", Q(r->retarget_steps));
        // Leaving out an empty seed loses nothing, since a missing key reads back as the empty
        // default.
        if (!r->retarget_seed.empty()) o.insert("retarget_seed", Q(r->retarget_seed));
        root.insert("rounds", o);
    }
    if (const auto& c = lesson.control) {
        QJsonObject o;
        o.insert("message", Q(c->message));
        o.insert("nonce", Q(c->nonce));
        o.insert("limit", Q(c->limit));
        o.insert("auto", c->auto_on);
        o.insert("io", c->io_on);
        o.insert("continue", c->continue_on);
        root.insert("control", o);
    }
    QJsonArray windows;
    for (const std::string& w : lesson.windows) windows.append(Q(w));
    root.insert("windows", windows);
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

}  // namespace talvoren::forms
