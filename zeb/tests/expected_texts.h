// The console texts the tests expect, written out in full so that a slip in the
// program's own copies shows up.
#pragma once
#include <string>

inline const std::string EXPECTED_BANNER =
    "\nOrder of Roaming Voidskiff Aviators (O.R.V.A)\n"
    "-------------------------------------------------------------\n"
    "This is a ORVA NET module and must be run from a voidskiff.\n"
    "Please use the onboard computer console to run this module.\n"
    "\n\t- ORVA NET onboard microsystem, ORBE 4127 REVISION 2\n";

inline const std::string TO_FILE = "WRITTEN TO FILE:     ---------------------";
inline const std::string TO_BUFFER = "WRITTEN TO BUFFER:   ---------------------";

inline const std::string EXPECTED_BUFFER_ERROR =
    "ERROR: CANNOT ADD TO BUFFER FILE (ZEBBUFF.TXT). TWO INSTANCES OF ZEB RUNNING AT ONCE?";
inline const std::string EXPECTED_MESSAGE_FILE_ERROR =
    "ERROR: CANNOT WRITE TO ZEB.TXT. TWO INSTANCES OF ZEB RUNNING AT ONCE?";
