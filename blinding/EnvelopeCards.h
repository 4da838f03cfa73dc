// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "engine/RandomList.h"

namespace sortilex {

/// Sealed envelopes are opened once a subject is enrolled; code-break envelopes only when a
/// subject's treatment must be known in an emergency.
enum class EnvelopeSet { Sealed, CodeBreak };

struct EnvelopeOptions {
  EnvelopeSet set = EnvelopeSet::Sealed;
  /// 1, 2 or 4 cards on an A4 page (10 mm margins): 4 as 2 x 2 cards of 95 x 138.5 mm, 2 as two
  /// rows of 190 x 138.5 mm, 1 as one card of 190 x 277 mm.
  int cardsPerPage = 4;
  /// On every card when not empty.
  std::string studyTitle;
  /// The PDF's creation and modification date, "YYYY-MM-DDThh:mm:ssZ" (the record's time), so
  /// that the file never depends on the clock.
  std::string createdUtc;
};

inline constexpr const char* kMsgOpenAfterEnrolment =
    "Open only after the subject has been enrolled";
inline constexpr const char* kMsgDateTimeOpened = "Date/time opened";
inline constexpr const char* kMsgOpenedBy = "Opened by";
inline constexpr const char* kMsgEmergencyUnblinding =
    "Emergency unblinding: open only if the subject's treatment must be known";

/// Why the cards of a list cannot be made with these options (a name that does not fit its card
/// in three lines at 8 pt or more, named; cards per page other than 1, 2 or 4; a time not in the
/// record's form; no subjects); none when they can. Call it before writing any file.
std::optional<std::string> envelopeRefusal(const RandomList& list, const EnvelopeOptions& options);

/// The envelope cards of one set as a PDF, one card per subject in list order, page by page
/// into the stream. Each card's upper half is its outside (study title, stratum, allocation
/// number, subject number for sealed envelopes, instructions); its lower half, upside down to
/// be folded inside, holds the group name and the allocation number. Raises Invalid property
/// value with envelopeRefusal's text before writing anything, and Path/File access error when
/// the stream fails.
void writeEnvelopeCards(std::ostream& out, const RandomList& list, const EnvelopeOptions& options);

}  // namespace sortilex
