#pragma once
// Colours and row names the rounds page's two source files share.

#include <QColor>
#include <QString>

#include "forms/rounds/round_terms.h"
#include "forms/rounds/rounds_model.h"

namespace talvoren::forms::style {

inline const QColor kNewWord(20, 70, 170);      // computed in this round
inline const QColor kSameWord(140, 140, 140);   // unchanged by it
inline const QColor kDiffers(190, 30, 30);      // differs from the other hash
inline const QColor kCurrent(255, 236, 160);    // the schedule word of this round
inline const QColor kInput(200, 225, 255);      // a word the schedule word reads
inline constexpr std::size_t kPaddedLines = 4;  // a block's 16 words, four to a line

// The padded message's parts, by text colour.
inline QColor PartColour(PaddingPart p) {
    switch (p) {
    case PaddingPart::Message: return QColor(0, 0, 0);
    case PaddingPart::OneBit: return QColor(200, 60, 0);
    case PaddingPart::ZeroFill: return QColor(150, 150, 150);
    default: return QColor(130, 0, 160);
    }
}

inline QString RowName(int row, int round) {
    static const char* const kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
    if (row < 8) return QString::fromLatin1(kNames[row]);
    switch (static_cast<RoundRow>(row)) {
    case RoundRow::S1: return QStringLiteral("Σ1");
    case RoundRow::Ch: return QStringLiteral("Ch");
    case RoundRow::T1: return QStringLiteral("T1");
    case RoundRow::S0: return QStringLiteral("Σ0");
    case RoundRow::Maj: return QStringLiteral("Maj");
    case RoundRow::T2: return QStringLiteral("T2");
    case RoundRow::K: return QStringLiteral("K(%1)").arg(round);
    default: return QStringLiteral("W(%1)").arg(round);
    }
}

}  // namespace talvoren::forms::style
