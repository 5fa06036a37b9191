// Every text the program shows, in one place, UTF-8, exactly as the user sees it.
#pragma once

namespace vistarel::msg {

inline constexpr const char* kTitle = "Vistarel";
inline constexpr const char* kOutOfMemory =
    "Für diese Operation steht nicht mehr genügend Arbeitsspeicher zur Verfügung ";
inline constexpr const char* kCannotRead = "Diese Datei kann nicht gelesen werden !";
inline constexpr const char* kSaveFailed = "Fehler beim Speichern ! (Disk voll ?)";
inline constexpr const char* kDeletePicture = "Vorhandenes Bild löschen ?";
inline constexpr const char* kDeleteDrawing = "Vorhandene Strichzeichnung löschen ?";
inline constexpr const char* kOverwrite = "Vorhandene Datei überschreiben ?";
inline constexpr const char* kNoPicture =
    "Diese Funktion ist nicht möglich !\nEs ist kein Bild vorhanden !";
inline constexpr const char* kQuitUnsaved =
    "Grafik oder Bild wurden noch nicht gespeichert !\nProgramm wirklich beenden ?";
inline constexpr const char* kEndSession = "Soll Vistarel abgebrochen werden ?";
inline constexpr const char* kNoHelp = "Keine Hilfe verfügbar.";
inline constexpr const char* kSizeRange = "Die angegebene Breite und Höhe soll zwischen 1 und 1024 liegen";
inline constexpr const char* kScreenColours =
    "Bitte möglichst einen Bildschirmmodus mit 256 oder mehr Farben einstellen.";
inline constexpr const char* kPaletteMasked =
    "8-Bit Palettenbilder lassen sich nur unmaskiert im Farbton verändern !";
inline constexpr const char* kPartIncompatible =
    "Das Bildteilformat ist nicht komptabibel zum vorhandenen Bild";
// Shown when a typed extension is not among the kinds offered for this picture.
inline constexpr const char* kFormatNotOffered =
    "Dieses Dateiformat ist für dieses Bild nicht möglich !";

// JPEG reading and writing: progress captions and the quality dialog "JPGPARAM".
inline constexpr const char* kJpegDecompressing = "JPEG-Dekompression (ESC zum Abbrechen)";
inline constexpr const char* kJpegColourConversion = "Farb-Konvertierung (ESC zum Abbrechen)";
inline constexpr const char* kJpegCompressing = "JPEG-Kompression (ESC zum Abbrechen)";
inline constexpr const char* kJpegQualityTitle = "JPEG-Dateikompression";
inline constexpr const char* kJpegHighCompression = "Hohe Kompression";
inline constexpr const char* kJpegMediumCompression = "Mittlere Kompression";
inline constexpr const char* kJpegLowCompression = "Geringe Kompression";

}  // namespace vistarel::msg
