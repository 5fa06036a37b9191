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
inline constexpr const char* kSizeRange =
    "Die angegebene Breite und Höhe soll zwischen 1 und 1024 liegen";
inline constexpr const char* kScreenColours =
    "Bitte möglichst einen Bildschirmmodus mit 256 oder mehr Farben einstellen.";
inline constexpr const char* kPaletteMasked =
    "8-Bit Palettenbilder lassen sich nur unmaskiert im Farbton verändern !";
inline constexpr const char* kPartIncompatible =
    "Das Bildteilformat ist nicht komptabibel zum vorhandenen Bild";
// Status band at start when VISTAREL.INI exists but could not be read whole.
inline constexpr const char* kSettingsUnreadable =
    "VISTAREL.INI nicht lesbar: es gelten die Voreinstellungen, die Datei bleibt unverändert";
// Shown when a typed extension is not among the kinds offered for this picture.
inline constexpr const char* kFormatNotOffered =
    "Dieses Dateiformat ist für dieses Bild nicht möglich !";

// Progress window titles of the picture operations.
inline constexpr const char* kFilterProgress = "Filtern (ESC zum Abbrechen)";
inline constexpr const char* kHistogramProgress = "Histogrammerstellung (ESC zum Abbrechen)";
inline constexpr const char* kEqualiseProgress = "Bild konvertieren (ESC zum Abbrechen)";
inline constexpr const char* kColouriseProgress = "Bild konvertieren";
inline constexpr const char* kToneProgress = "Helligkeit / Kontrast ändern";
inline constexpr const char* kTrueColourToneProgress = "Echtfarbbild konvertieren";
inline constexpr const char* kRotateProgress = "Bild 90 Grad drehen";
// The batch tool's refusal of an operation the picture's type does not take (the program
// greys such commands out instead).
inline constexpr const char* kNotForPictureType =
    "Diese Funktion ist für diesen Bildtyp nicht möglich !";
// Type conversion.
inline constexpr const char* kConvertNotPossible =
    "Diese Konvertierung ist für dieses Bild nicht möglich !";
inline constexpr const char* kConvertSizeRange =
    "Die neue Breite und Höhe soll zwischen 1 und 65535 liegen";
inline constexpr const char* kProgressTrueColour = "Echtfarbbild konvertieren";
inline constexpr const char* kProgressCountColours = "Farbhäufigkeit ermitteln (ESC = Abbruch)";
inline constexpr const char* kProgressChooseColours = "Farbauswahl treffen";
inline constexpr const char* kProgressAssignColours = "Farbzuordnung (ESC = Abbruch)";
inline constexpr const char* kProgressMakePicture = "Bild erzeugen";
inline constexpr const char* kProgressConvert = "Konvertieren";
// Progress window captions of the picture readers and writers.
inline constexpr const char* kProgressOpenPicture = "Bild öffnen";
inline constexpr const char* kProgressSavePicture = "Bild speichern";
inline constexpr const char* kProgressOpenGif = "GIF-Datei öffnen";
// TIFF files.
inline constexpr const char* kPlanarConfig = "Es wird nur PLANARCONFIG = 1 unterstützt !";
inline constexpr const char* kVectorsPresent =
    "Es sind schon Vektoren vorhanden !\nDie Maskeninformation wird ignoriert.";
inline constexpr const char* kCcittCodeFormat = "ERROR ! Code %d";
inline constexpr const char* kOpenPicture = "Bild öffnen";
inline constexpr const char* kSavePicture = "Bild speichern";
inline constexpr const char* kTiffCompressionCaption = "TIFF Dateikompression";
// JPEG reading and writing: progress captions and the quality dialog "JPGPARAM".
inline constexpr const char* kJpegDecompressing = "JPEG-Dekompression (ESC zum Abbrechen)";
inline constexpr const char* kJpegColourConversion = "Farb-Konvertierung (ESC zum Abbrechen)";
inline constexpr const char* kJpegCompressing = "JPEG-Kompression (ESC zum Abbrechen)";
inline constexpr const char* kJpegQualityTitle = "JPEG-Dateikompression";
inline constexpr const char* kJpegHighCompression = "Hohe Kompression";
inline constexpr const char* kJpegMediumCompression = "Mittlere Kompression";
inline constexpr const char* kJpegLowCompression = "Geringe Kompression";

// Video window (caption of its error boxes).
inline constexpr const char* kVideoErrorCaption = "Digitizer-Error";
inline constexpr const char* kVideoNoLibrary = "Digitizer-DLL/-INI fehlt !";
inline constexpr const char* kVideoNoBoard = "Digitizer fehlt !";
inline constexpr const char* kVideoErrorCode = "Error: %d";

// The clipboard offers a picture that cannot be read (foreign or damaged data).
inline constexpr const char* kClipboardUnreadable =
    "Das Bild in der Zwischenablage kann nicht gelesen werden !";

// Printing.
inline constexpr const char* kDitherProgress = "Dithern";
inline constexpr const char* kPrintPicture = "Bild drucken";
inline constexpr const char* kPrintAbortText = "Ausdruck Abbrechen";
inline constexpr const char* kPrintAbortButton = "Abbrechen";
inline constexpr const char* kLoadGradation = "Gradation laden";
// The batch tool's refusal of a print size it cannot place (the dialog refuses it likewise).
inline constexpr const char* kPrintSizeRefused = "Diese Druckgröße ist nicht möglich !";
// The batch tool's notice that the box is too small to print anything.
inline constexpr const char* kPrintTooSmall = "Das Bild ist für den Druck zu klein !";
// The print job could not be handed to the printer.
inline constexpr const char* kPrintFailed = "Der Ausdruck ist fehlgeschlagen !";

// Drawing tool and drawing files.
inline constexpr const char* kNoMoreObjects = "Keine weiteren Objekte mehr möglich !";
inline constexpr const char* kNoMorePoints = "Kein weiterer Stützpunkt möglich !";
inline constexpr const char* kSelectStatus = "Strichzeichnungselemente markieren";
inline constexpr const char* kTrimStatus = "Ellipsen trimmen";
inline constexpr const char* kDuplicateStatus = "Selektion kopieren";
inline constexpr const char* kMoveStatus = "Selektion verschieben";

}  // namespace vistarel::msg
