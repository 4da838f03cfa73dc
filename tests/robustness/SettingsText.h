// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Builds the text of a settings file line by line, so a test can put any bytes on any line.

#include <string>
#include <vector>

namespace sortilex::testing {

// Keeps the values of a settings file as plain strings, and text() sets them between fixed header
// lines. Nothing is checked or escaped, so a test changes one field and finds exactly those bytes
// on that line. The defaults describe two groups and give 21 lines.
struct SettingsLines {
  std::string groups = "2";
  std::vector<std::string> names = {"Drug", "Placebo"};
  std::string sampleSize = "20";
  std::string codeKind = "1";
  std::string codeOrder = "0";
  std::string codeLength = "3";
  std::string blockOption = "0";
  std::string eqBlockSize;
  std::string unEqBlockSizes;
  std::string output = "0";
  std::string lineEnd = "\r\n";

  std::string text() const {
    std::string t;
    // The line end follows the last line as well, so the text does not stop at the output value.
    const auto line = [&](const std::string& s) { t += s + lineEnd; };
    line("[Number of groups (2 - 16]");
    line(groups);
    line("[Groups: Name of each group on a separate line]");
    // Writes one line per name, whatever groups says, so the two can disagree.
    for (const std::string& n : names) line(n);
    line("[Sample Size]");
    line(sampleSize);
    line("[Code AlphaNum: 0-Alpha, 1-Numeric, 2-Mixed]");
    line(codeKind);
    line("[Code SeqRandum: 0-Sequential, 1-Random]");
    line(codeOrder);
    line("[Code Length: (3-10)]");
    line(codeLength);
    line("[Block Option: 0-OnlyOneBlock, 1-EqualSize, 2-RandomSizesOf, 3-RandomBlockSize]");
    line(blockOption);
    line("[Equal Block Size: Enter size]");
    line(eqBlockSize);
    line("[UnEqual Block Sizes: Enter sizes(comma delimmited and/or range]");
    line(unEqBlockSizes);
    line("[Output Option]");
    line(output);
    return t;
  }
};

}  // namespace sortilex::testing
