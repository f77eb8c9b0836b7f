/*
 * Formats a number text by a picture mask straight into screen cells. ScanMask finds the mask's
 * one field; PrintNumberAt writes the label text on both sides of it and then the number from the
 * field's right end leftwards through RightToLeft. That direction lets a rounding carry pass from
 * the fraction into the integer digits. Nothing stops a wide number at the field's left edge. The
 * first character of a number text is its sign position, as NumberText produces it.
 */
#include "screen/number_picture.h"

#include "screen/cells.h"

namespace merlox {
namespace {

// What the scan of a mask found. Positions are mask indexes from 0; the field is
// [begin, end).
struct Picture {
  // Stays -1 when the mask has no field; `end` is set only when there is one.
  int begin = -1;
  int end = -1;
  // Counts the cells of commas and fill pairs too. Above zero, it makes a number without integer
  // digits show a 0.
  int integerPositions = 0;
  int fractionPositions = 0;
  bool decimalPoint = false;
  int commas = 0;
  bool dollar = false;
  char fill = ' ';
  bool plus = false;
};

// `i` must be a valid index; a character at the mask's end is no pair.
bool PairAt(const std::string& mask, size_t i, char c) {
  return mask[i] == c && i + 1 < mask.size() && mask[i + 1] == c;
}

Picture ScanMask(const std::string& mask) {
  Picture p;
  size_t i = 0;
  while (i < mask.size()) {
    const char c = mask[i];
    const bool started = p.begin >= 0;
    if (PairAt(mask, i, '$')) {
      p.begin = static_cast<int>(i);
      p.dollar = true;
      ++p.integerPositions;
      i += 2;
    } else if (PairAt(mask, i, '*')) {
      p.begin = static_cast<int>(i);
      p.fill = '*';
      p.integerPositions += 2;
      i += 2;
      if (i < mask.size() && mask[i] == '$') {
        p.dollar = true;
        ++i;
      }
    } else if (c == '$' || c == '*') {
      ++i;  // a lone one neither begins nor ends the field
    } else if (c == '#') {
      if (!started) p.begin = static_cast<int>(i);
      if (p.decimalPoint) {
        ++p.fractionPositions;
      } else {
        ++p.integerPositions;
      }
      ++i;
    } else if (c == '.' && !p.decimalPoint) {
      if (!started) p.begin = static_cast<int>(i);
      p.decimalPoint = true;
      ++i;
    } else if (c == ',' && started) {
      // Before the field has begun, a comma is label text.
      ++p.commas;
      ++p.integerPositions;
      ++i;
    } else if (started) {
      break;  // any other character ends the field
    } else {
      ++i;  // label text before the field
    }
  }
  if (p.begin < 0) return p;
  p.end = static_cast<int>(i);
  // The plus was passed over as label text and now joins the field: "+###" begins at 0 instead of
  // 1, so its cell gets fill or part of the number.
  if (p.begin > 0 && mask[p.begin - 1] == '+') {
    --p.begin;
    p.plus = true;
  }
  return p;
}

// Writes the number's characters from the right end of the field towards the left.
class RightToLeft {
 public:
  // `index` is the field's last cell. After each Put, index() is the next cell to the left, not
  // yet written.
  RightToLeft(Console& console, long index, int attr)
      : console_(console), index_(index), attr_(attr) {}
  void Put(char ch) { WriteCell(console_, index_--, static_cast<unsigned char>(ch), attr_); }
  // A digit, raised by a pending carry.
  void PutDigit(char digit) {
    if (carry_) {
      // A 9 turns to 0 and hands the carry on to the next digit; any other digit absorbs it.
      if (digit == '9') {
        digit = '0';
      } else {
        ++digit;
        carry_ = false;
      }
    }
    Put(digit);
  }
  long index() const { return index_; }
  bool carry_ = false;

 private:
  Console& console_;
  long index_;
  int attr_;
};

}  // namespace

std::string NumberText(int64_t value) {
  const bool negative = value < 0;
  // Negated as unsigned, because the magnitude of INT64_MIN does not fit in int64_t.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits;
  // The body runs at least once, so zero gives one digit.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (negative ? "-" : " ") + digits;
}

void PrintNumberAt(Console& console, const std::string& numberText, const std::string& mask,
                   int labelAttr, int numberAttr, int /*page*/, int row, int col) {
  const Picture p = ScanMask(mask);
  if (p.begin < 0) return;
  const long start = CellIndex(console, row, col);

  // Labels go first: a number wider than its field then overwrites them instead of being
  // overwritten.
  for (int i = 0; i < p.begin; ++i) {
    WriteCell(console, start + i, static_cast<unsigned char>(mask[i]), labelAttr);
  }
  for (size_t i = p.end; i < mask.size(); ++i) {
    WriteCell(console, start + static_cast<long>(i), static_cast<unsigned char>(mask[i]),
              labelAttr);
  }

  // The first character is the sign position and never a digit.
  const bool negative = !numberText.empty() && numberText[0] == '-';
  // substr(1) throws on an empty string, hence the test. The first character is dropped whatever
  // it is.
  const std::string body = numberText.empty() ? "" : numberText.substr(1);
  const size_t point = body.find('.');
  const std::string integer = body.substr(0, point);
  const std::string fraction = point == std::string::npos ? "" : body.substr(point + 1);

  RightToLeft out(console, start + p.end - 1, numberAttr);
  const int f = p.fractionPositions;
  const int given = static_cast<int>(fraction.size());
  // Missing places become zeros at the right, so they are written first: ".5" in "#.##" puts 0,
  // then 5.
  if (given <= f) {
    for (int i = given; i < f; ++i) out.Put('0');
    for (int i = given - 1; i >= 0; --i) out.Put(fraction[i]);
  } else {
    // The first dropped digit decides the rounding. For 9.996 in "#.##" the 6 sets the carry, 9, 9
    // and 9 become 0, and the carry left over adds a 1: 10.00.
    out.carry_ = fraction[f] >= '5';
    for (int i = f - 1; i >= 0; --i) out.PutDigit(fraction[i]);
  }
  if (p.decimalPoint) out.Put('.');

  // Just one comma, wherever it stands in the field, asks for groups; with two or more the digits
  // run together.
  const bool grouping = p.commas == 1;
  int written = 0;
  for (int i = static_cast<int>(integer.size()) - 1; i >= 0; --i) {
    if (grouping && written > 0 && written % 3 == 0) out.Put(',');
    out.PutDigit(integer[i]);
    ++written;
  }
  // ".5" shows 0.50 in "#.##" but .50 in ".##". The zero goes through PutDigit so that a carry can
  // make it 1.
  if (integer.empty() && p.integerPositions > 0) {
    out.PutDigit('0');
    ++written;
  }
  if (out.carry_) {
    // The carry's digit belongs to the groups like any other: 999,999.5 shows 1,000,000.
    if (grouping && written > 0 && written % 3 == 0) out.Put(',');
    out.Put('1');
    out.carry_ = false;
  }
  if (p.dollar) out.Put('$');
  if (negative) {
    out.Put('-');
  } else if (p.plus) {
    out.Put('+');
  }
  // Pads down to the field's first cell; a number that already fills the field or runs past it
  // gets no padding.
  const long first = start + p.begin;
  while (out.index() >= first) out.Put(p.fill);
}

}  // namespace merlox
