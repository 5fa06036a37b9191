// vistarel-convert --help and --version.
#include <cstdio>

#include "cli/cli.h"

namespace vistarel::cli {

namespace {

// Answers the two switches that need no picture, help and version. The argument list is scanned
// from front to back and the first match decides which text goes to standard output. The result
// only says whether something was printed; ending the run is left to the caller. The help text is
// written by hand and not built from the tables that parse the options, so a new option, raster
// name or limit has to be entered here as well.
constexpr const char* kHelp =
    "Aufruf: vistarel-convert [OPTIONEN] EINGABE AUSGABE\n"
    "Liest ein Bild oder eine Grafik, wendet die Optionen der Reihe nach an und schreibt das\n"
    "Ergebnis. Das Format folgt der Endung (groß oder klein geschrieben).\n"
    "\n"
    "Lesen:     .TIF .JPG .PNG .GIF .BMP .PCX .PGM .PPM .IMG .MAC .VID, Grafiken .VMG .WMF\n"
    "Schreiben: .TIF .JPG .PNG .BMP .VID .PBM .PGM .PPM; Grafiken .VMG .EPS .DXF .CGM .WMF .SVG "
    "(auch die Grafik,\n"
    "           die eine TIFF-Datei mitbringt); .PS den Druckauftrag des Bildes\n"
    "\n"
    "Bearbeitung (in der angegebenen Reihenfolge):\n"
    "  --info                   Typ, Größe und Auflösung ausgeben (AUSGABE darf dann fehlen)\n"
    "  --invert                 invertieren\n"
    "  --equalize               Histogramm ausgleichen\n"
    "  --filter ART             mean, sharpen, edge oder median\n"
    "  --mirror h|v             waagrecht oder senkrecht spiegeln\n"
    "  --rotate                 um 90 Grad drehen\n"
    "  --convert TYP            bw, grey, palette oder colour\n"
    "  --colourise R,G,B        einfärben\n"
    "  --shade R,G,B            schattieren\n"
    "Zur Umwandlung:\n"
    "  --dither RASTER          fine, dot, bayer, hline, vline oder stucki\n"
    "  --size BREITExHÖHE       Größe des Ergebnisses\n"
    "Zum Schreiben:\n"
    "  --compression ART        TIFF: none, lzw oder packbits\n"
    "  --quality Q              JPEG: 30, 75 oder 100\n"
    "Zum Druckauftrag (.PS):\n"
    "  --print-size BxH         Druckgröße in mm\n"
    "  --print-origin X,Y       Ursprung in mm\n"
    "  --screen RASTER          fine, dot, bayer, hline, vline oder stucki\n"
    "  --gradation DATEI.GRA    Gradationskurve\n"
    "  --dpi N                  Auflösung des Druckers\n"
    "Zum Lesen:\n"
    "  --max-pixels N           kurze Dateien bis N Pixel auffüllen (Vorgabe 67108864); ein\n"
    "                           größeres Bild nur, wenn die Daten der Datei es füllen können\n"
    "Sonst:\n"
    "  -h, --help               diese Hilfe zeigen\n"
    "      --version            die Version zeigen\n"
    "\n"
    "Rückgabewert: 0 bei Erfolg, 1 mit der Meldung des Programms, wenn die Eingabe abgelehnt oder\n"
    "die Ausgabe nicht geschrieben wird (ohne Reste), 2 bei einem Aufruffehler.\n";

}  // namespace

// Looks at every argument, including one meant as the value of another option, and checks none of
// the others. With "--version -h" the version is printed, because it stands first.
bool answerHelpOrVersion(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            // fputs prints the text as it stands, so a percent sign added to it later needs no
            // doubling. It adds no line end either; the text brings its own.
            std::fputs(kHelp, stdout);
            return true;
        }
        if (a == "--version") {
            std::printf("vistarel-convert %s\n", VISTAREL_VERSION);
            return true;
        }
    }
    // False means nothing was printed.
    return false;
}

}  // namespace vistarel::cli
