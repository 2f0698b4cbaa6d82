#pragma once
// Decimal text of numbers, the mask formatter and column alignment used by
// the control form's fields and the block record.

#include <string>
#include <string_view>

namespace talvoren {

// One leading blank for values >= 0 ("-" for negatives), then the magnitude:
// whole values as plain digits, else at most 15 significant digits, no
// trailing zeros, "." whatever the locale, ".25" below 1, exponent form
// ("2.5E+15", "1E-05") for integer parts of 16+ digits and magnitudes below
// 1E-4, both judged after the rounding. Non-finite values read "inf"/"nan".
std::string NumberText(double value);
// NumberText without the blank that stands for a plus sign: "42", "-3.5".
std::string PlainNumberText(double value);
// value laid out in mask: head right-aligned before the mask's last point,
// fraction cut (never rounded) to the positions after it; a wide integer
// widens the field.
std::string MaskFormat(double value, std::string_view mask);
void MaskAppend(double value, std::string_view mask, std::string& line);

// Pads line with blanks so the next text starts at column (1-based); a line
// longer than column is emptied first. Padding stops at 32767 characters,
// the longest line a 16-bit length can hold.
void PadToColumn(std::string& line, double column);
// Appends value so that its last character lands at column (for a value with
// one leading blank).
void AppendEndingAtColumn(std::string& line, double column, std::string_view value);

// The number written at the start of a text: blanks, tabs and line feeds are
// skipped anywhere, then sign, digits, point, digits, exponent; 0 when there
// is none. Always finite: overflow saturates at the largest double.
double LeadingNumber(std::string_view text);

}  // namespace talvoren
