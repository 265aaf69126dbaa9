// The console texts of ZEB, exactly as they are printed. The banner's line
// breaks are the host's console line breaks; the texts of the game branch carry
// none, and the two headers are as wide as the 21-hyphen rule below them.
#pragma once
#include <string_view>

namespace zeb {

constexpr std::string_view BANNER_TEXTS[] = {
    "\nOrder of Roaming Voidskiff Aviators (O.R.V.A)\n",
    "-------------------------------------------------------------\n",
    "This is a ORVA NET module and must be run from a voidskiff.\n",
    "Please use the onboard computer console to run this module.\n",
    "\n\t- ORVA NET onboard microsystem, ORBE 4127 REVISION 2\n",
};

constexpr std::string_view FILE_HEADER_TEXT = "WRITTEN TO FILE:     ";
constexpr std::string_view BUFFER_HEADER_TEXT = "WRITTEN TO BUFFER:   ";
constexpr std::string_view RULE_TEXT = "---------------------";
constexpr std::string_view WORD_SEPARATOR = " ";

constexpr std::string_view BUFFER_ERROR_TEXT =
    "ERROR: CANNOT ADD TO BUFFER FILE (ZEBBUFF.TXT). TWO INSTANCES OF ZEB RUNNING AT ONCE?";
constexpr std::string_view MESSAGE_FILE_ERROR_TEXT =
    "ERROR: CANNOT WRITE TO ZEB.TXT. TWO INSTANCES OF ZEB RUNNING AT ONCE?";

}  // namespace zeb
