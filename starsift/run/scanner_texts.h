// The console texts of the run, exactly as the program prints them.
#pragma once

namespace starsift {

// Printed at the start of every run, then the program waits for a key.
inline constexpr const char* USAGE_TEXTS[] = {
    "USAGE:\n",
    "STARSIFT x_origin y_origin z_origin x_range y_range z_range filter\n",
    "\nwhere:",
    "\n\tx_origin = Vekel X coordinate of the center of the area to scan",
    "\n\ty_origin = Vekel Y coordinate of the center of the area to scan",
    "\n\tz_origin = Vekel Z coordinate of the center of the area to scan",
    "\n\tx_range  = Number of sectors to scan along the X (left-to-right) axis",
    "\n\ty_range  = Number of sectors to scan along the Y (down-to-up) axis",
    "\n\tz_range  = Number of sectors to scan along the Z (south-to-north) axis",
    "\n\tfilter   = optional name filter (beginning of name), default = none\n",
    "\ndefaults:",
    "\n\tSTARSIFT 3797120 4352112 -925018 100 100 100\n",
    "\nexamples:",
    "\n\tSTARSIFT 3500000 4500000 -1000000 400 100 400",
    "\n\tSTARSIFT 0 0 0 200 50 200 Tarvelomindrassa",
    "\n\tSTARSIFT 3500000 4500000 -1000000 400 100 400 F\n",
    "\nimplicit source file:      C:\\QUORIN\\DATA\\STARMAP.BIN",
    "\nimplicit destination file: C:\\QUORIN\\DATA\\STARMAP2.BIN",
    "\nimplicit text output file: C:\\QUORIN\\DATA\\STARMAP.TXT\n",
    "\nAny key to start, CTRL+C to quit...",
};

// Ends the run with status 1 before either result file is opened or created.
inline constexpr const char* MAP_NOT_AVAILABLE = "STARMAP.BIN NOT AVAILABLE\n";
// Printed when the file can be neither opened nor created, but not when a stop ended the wait for
// its lock: that run returns RUN_STOPPED without this text.
inline constexpr const char* CANNOT_CREATE_MAPPED = "CANNOT CREATE STARMAP2.BIN\n";
inline constexpr const char* CANNOT_CREATE_TEXT = "CANNOT CREATE STARMAP.TXT\n";
// Carried in the ResultFile as cannot_write and handed back as the walk's failure, where a null
// pointer means success; RunScanner prints it in place of the four counts.
inline constexpr const char* CANNOT_WRITE_MAPPED = "CANNOT WRITE STARMAP2.BIN\n";
inline constexpr const char* CANNOT_WRITE_TEXT = "CANNOT WRITE STARMAP.TXT\n";

// Follows the star's name on the same line, hence the leading blank, and ends that line.
inline constexpr const char* ALREADY_MAPPED_TEXT = " (ALREADY MAPPED)\n";
// No newline, since the search result completes the line: " (REPRISE) (IN RANGE)".
inline constexpr const char* REPRISE_TEXT = " (REPRISE)";
inline constexpr const char* IN_RANGE_TEXT = " (IN RANGE)\n";
inline constexpr const char* OUT_OF_RANGE_TEXT = " (OUT OF RANGE)\n";

}  // namespace starsift
