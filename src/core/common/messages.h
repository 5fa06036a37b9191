// Every text the program shows, in one place, UTF-8, exactly as the user sees it.
#pragma once

namespace vistarel::msg {

inline constexpr const char* kTitle = "Vistarel";
inline constexpr const char* kOutOfMemory =
    "Für diese Operation steht nicht mehr genügend Arbeitsspeicher zur Verfügung ";
inline constexpr const char* kCannotRead = "Diese Datei kann nicht gelesen werden !";
inline constexpr const char* kSaveFailed = "Fehler beim Speichern ! (Disk voll ?)";
// A file that declares a large picture but holds far too little data to fill it.
inline constexpr const char* kPictureDataTooShort =
    "Die Datei enthält viel zu wenig Bilddaten für die angegebene Bildgröße !";
// Esc during a drawing export: the file that was there is kept.
inline constexpr const char* kExportCancelled =
    "Grafik speichern abgebrochen !\nEine vorhandene Datei bleibt unverändert.";
inline constexpr const char* kDeletePicture = "Vorhandenes Bild löschen ?";
inline constexpr const char* kDeleteDrawing = "Vorhandene Strichzeichnung löschen ?";
// Opening a picture that carries a drawing while there is one: Ersetzen / Hinzufügen / Abbrechen.
inline constexpr const char* kStoredDrawingQuestion =
    "Die Datei enthält eine Strichzeichnung.\nVorhandene Strichzeichnung ersetzen oder die neue "
    "hinzufügen ?";
inline constexpr const char* kReplaceDrawing = "Ersetzen";
inline constexpr const char* kAddDrawing = "Hinzufügen";
inline constexpr const char* kCancelButton = "Abbrechen";
inline constexpr const char* kOverwrite = "Vorhandene Datei überschreiben ?";
inline constexpr const char* kNoPicture =
    "Diese Funktion ist nicht möglich !\nEs ist kein Bild vorhanden !";
// Quitting with changes: Speichern / Verwerfen / Abbrechen.
inline constexpr const char* kQuitUnsaved =
    "Grafik oder Bild wurden noch nicht gespeichert !\nVor dem Beenden speichern ?";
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
// "Drucken" (DRUCKZIEL): a print service's printer, a PDF file or a PostScript file.
inline constexpr const char* kPrintTargetTitle = "Drucken";
inline constexpr const char* kPrintTargetLabel = "Drucker :";
inline constexpr const char* kPrintFileLabel = "Datei :";
inline constexpr const char* kPrintCopiesLabel = "Exemplare :";
inline constexpr const char* kPrintToPdf = "PDF-Datei";
inline constexpr const char* kPrintToPostScript = "PostScript-Datei";
inline constexpr const char* kPrintButton = "Drucken";
inline constexpr const char* kPrintFileRefused =
    "In diese Datei kann nicht gedruckt werden !\nBitte einen Dateinamen in einem vorhandenen "
    "Ordner angeben.";

// Drawing tool and drawing files.
inline constexpr const char* kNoMoreObjects = "Keine weiteren Objekte mehr möglich !";
inline constexpr const char* kContourTooComplex = "Kontur zu komplex !\nFunktion nicht möglich.";
// A drawing on the clipboard that cannot be read (shown without a caption).
inline constexpr const char* kMetaFailed = "meta failed";
inline constexpr const char* kNoMorePoints = "Kein weiterer Stützpunkt möglich !";
inline constexpr const char* kSelectStatus = "Strichzeichnungselemente markieren";
inline constexpr const char* kTrimStatus = "Ellipsen trimmen";
inline constexpr const char* kDuplicateStatus = "Selektion kopieren";
inline constexpr const char* kMoveStatus = "Selektion verschieben";

// Buttons of the program's dialogs.
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Abbruch";

// Status texts naming the running command or tool; the file commands title their file
// dialogs with them too.
inline constexpr const char* kStatusOpenPicture = "Bild öffnen";
inline constexpr const char* kStatusSavePicture = "Bild speichern";
inline constexpr const char* kStatusOpenDrawing = "Grafik öffnen";
inline constexpr const char* kStatusSaveDrawing = "Grafik speichern (ESC zum Abbrechen)";
inline constexpr const char* kStatusAppendDrawing = "Grafik zuladen";
inline constexpr const char* kStatusSaveSelection = "Markiertes speichern";
inline constexpr const char* kStatusConvert = "Bild konvertieren";
inline constexpr const char* kStatusTone = "Helligkeit / Kontrast ändern";
inline constexpr const char* kStatusSharpen = "Schärfenfilter";
inline constexpr const char* kStatusSoften = "Mittelwertfilter";
inline constexpr const char* kStatusMedian = "Medianfilter";
inline constexpr const char* kStatusEdges = "Kantenfilter";
inline constexpr const char* kStatusInvert = "Invertieren";
inline constexpr const char* kStatusEqualise = "Histogrammausgleich";
inline constexpr const char* kStatusMirrorHorizontal = "Horizontal spiegeln";
inline constexpr const char* kStatusMirrorVertical = "Vertikal spiegeln";
inline constexpr const char* kStatusRotate = "90 Grad drehen";
// The undo button's tip names the step it takes back: "Rückgängig: Schärfen".
inline constexpr const char* kUndoVerb = "Rückgängig";
inline constexpr const char* kStatusMakeMask = "Maskierung erzeugen";
inline constexpr const char* kStatusBrushSettings = "Einstellen der Pinselparamter";
inline constexpr const char* kStatusApplyParameters = "Parameter übernehmen";
inline constexpr const char* kStatusSetParameters = "Parameter einstellen";
inline constexpr const char* kStatusLineColour = "Farbauswahl Linie";
inline constexpr const char* kStatusFillColour = "Farbauswahl Füllfarbe";
inline constexpr const char* kStatusSnapVertices = "Snap Vektorstützpunkt";
inline constexpr const char* kStatusSnapSegments = "Snap Segment";
inline constexpr const char* kStatusSelect = "Selektieren";
inline constexpr const char* kStatusEditVertices = "Stützpunkte ändern";

// The main window: the cursor position and the pen width at the top of the client area, the
// help window, and the file title of a grabbed video frame.
inline constexpr const char* kCursorPosition = "X: %3.1f mm  Y: %3.1f mm";  // printf format
inline constexpr const char* kPen = "Stift";
inline constexpr const char* kHelpTitle = "Vistarel – Hilfe";
// The "Info" window.
inline constexpr const char* kInfoVersion = "Version 1.33-386 (24.06.93)";
inline constexpr const char* kLowMemory =
    "Sie haben wenig Speicher zur Verfügung. Dadurch lassen sich nur kleine Bilder bearbeiten. "
    "Erhöhen Sie den virtuellen Speicher mit der Systemsteuerung (386 erweitert) von Windows. ";
inline constexpr const char* kVideoFileTitle = "Video";

// Shared by several dialogs.
inline constexpr const char* kCurrentFormat = "Aktuelles Bildformat";
inline constexpr const char* kProportional = "Proportional";
inline constexpr const char* kScreenGroup = "Rasterart";
inline constexpr const char* kScreenDot = "Punkt";
inline constexpr const char* kScreenHLine = "H-Linie";
inline constexpr const char* kScreenBayer = "Bayer";
inline constexpr const char* kScreenVLine = "V-Linie";
inline constexpr const char* kScreenFine = "Fein";

// "Bild einrichten" (BILDNEU).
inline constexpr const char* kNewPictureTitle = "Bild einrichten";
inline constexpr const char* kNewPictureWidth = "Breite  [Pixel] :";
inline constexpr const char* kNewPictureHeight = "Höhe [Pixel] :";
inline constexpr const char* kNewPictureFormat = "Bildformat";
inline constexpr const char* kNewPictureBlackWhite = "S/W-Bild";
inline constexpr const char* kNewPictureGrey = "8-Bit Graustufenbild";
inline constexpr const char* kNewPicturePalette = "8-Bit Palettenbild";
inline constexpr const char* kNewPictureTrueColour = "24-Bit Echtfarbbild";

// "TIFF Dateikompression" (DATKOMP), titled kTiffCompressionCaption.
inline constexpr const char* kCompressionKind = "Kompressionsart";
inline constexpr const char* kCompressionNone = "ohne";
inline constexpr const char* kCompressionLzw = "LZW";
inline constexpr const char* kCompressionPackBits = "Packbits";

// "Bildkonvertierung" (BILDKONV) and "Dithermodus" (BILDRAST).
inline constexpr const char* kConvertTitle = "Bildkonvertierung";
inline constexpr const char* kConvertNewFormat = "Neues Bildformat";
inline constexpr const char* kConvertToBlackWhite = "S/W Bild";
inline constexpr const char* kConvertToGrey = "8-Bit Graustufenbild";
inline constexpr const char* kConvertToPalette = "8-Bit Palettenbild (Farbe)";
inline constexpr const char* kConvertToTrueColour = "24-Bit Echtfarbbild";
inline constexpr const char* kConvertButton = "Konvertieren";
inline constexpr const char* kDitherTitle = "Dithermodus";
inline constexpr const char* kDitherWidth = "Breite Pixel";
inline constexpr const char* kDitherHeight = "Höhe";
inline constexpr const char* kDitherPixel = "Pixel";

// "Helligkeit/Kontrast" (BILDBEA).
inline constexpr const char* kToneTitle = "Helligkeit/Kontrast";
inline constexpr const char* kToneContrast = "Kontrast";
inline constexpr const char* kToneBrightness = "Helligkeit";
inline constexpr const char* kToneGamma = "Gamma";
inline constexpr const char* kToneRed = "R";
inline constexpr const char* kToneGreen = "G";
inline constexpr const char* kToneBlue = "B";
inline constexpr const char* kToneTest = "Test";

// "Grafik drucken" (VMGDD), titled kPrintDrawing.
inline constexpr const char* kPrintDrawing = "Grafik drucken";
inline constexpr const char* kDrawingSizeGroup = "Größe";
inline constexpr const char* kDrawingFactor = "Vergrößerungsfaktor:";
inline constexpr const char* kDrawingFactorMax = "max 5.0";
inline constexpr const char* kDrawingHorizontal = "hor.  :";
inline constexpr const char* kDrawingVertical = "vert. :";
inline constexpr const char* kDrawingMm = "mm";
inline constexpr const char* kDrawingOrigin = "Ursprung:";
inline constexpr const char* kDrawingMmHorizontal = "mm hor.";
inline constexpr const char* kDrawingMmVertical = "mm vert.";
inline constexpr const char* kDrawingPrintButton = "Drucken";
inline constexpr const char* kDrawingCloseButton = "Abbrechen";
// "Bild drucken" (BILDDRUCK), titled kPrintPicture.
inline constexpr const char* kPrintLeft = "Linker Rand [mm] :";
inline constexpr const char* kPrintTop = "Oberer Rand [mm] :";
inline constexpr const char* kPrintWidth = "Breite [mm] :";
inline constexpr const char* kPrintHeight = "Höhe [mm] :";
inline constexpr const char* kPrintLoadGradation = "Gradation laden ...";

// "Bildschirm-Kalibrierung" (BILDKALIB).
inline constexpr const char* kCalibrationTitle = "Bildschirm-Kalibrierung";
inline constexpr const char* kCalibrationHint =
    "Passen Sie mit den Schiebereglern das innere Feld an das äußere Feld an.";
inline constexpr const char* kCalibrationOk = "&OK";
inline constexpr const char* kCalibrationCancel = "&Abbruch";

// "Parameter" (PARAMDLG).
inline constexpr const char* kParametersTitle = "Parameter";
inline constexpr const char* kParameterLineWidth = "Linienbreite:";
inline constexpr const char* kParameterRotation = "Drehwinkel:";
inline constexpr const char* kParameterRounding = "Abrundung:";
inline constexpr const char* kParameterFill = "Flächen füllen:";
inline constexpr const char* kUnitMillimetres = "mm";
inline constexpr const char* kUnitDegrees = "Grad";

// "Pinsel Parameter" (PINSELPAR) and "Schwammeinstellung" (SCHWAMMDLG).
inline constexpr const char* kBrushTitle = "Pinsel Parameter";
inline constexpr const char* kSpongeTitle = "Schwammeinstellung";
inline constexpr const char* kBrushSize = "Größe ";
inline constexpr const char* kBrushCoverage = "Farbauftrag ";
inline constexpr const char* kSpongeCoverage = "Deckungsgrad";
inline constexpr const char* kSprayStrength = "Sprühstärke";
inline constexpr const char* kBrushShape = "Form";
inline constexpr const char* kSoftBrush = "weicher Pinsel";
inline constexpr const char* kSoftEdge = "weicher Rand";
inline constexpr const char* kContinuous = "durchgezogen";
inline constexpr const char* kUnitPixels = "[Pixel]";
inline constexpr const char* kUnitPercent = "[%]";
inline constexpr const char* kBrushSizeRange =
    "Die Grösse des Pinsels muß zwischen 1 und 30 Pixeln liegen.";
inline constexpr const char* kCoverageRange =
    "Der Wertebereich für die Farbdeckung liegt zwischen 0 und 100 Prozent";

// "Zauberstabeinstellung" (ZAUBERDLG).
inline constexpr const char* kWandTitle = "Zauberstabeinstellung";
inline constexpr const char* kWandTolerance = "[%] Farbtontoleranz";
inline constexpr const char* kWandGradients = "Verläufe berücksichtigen";
inline constexpr const char* kWandOk = "Ok";

// The video window's menu "VIDEO".
inline constexpr const char* kVideoMenuInput = "&Eingang";
inline constexpr const char* kVideoInput1 = "Eingang &1";
inline constexpr const char* kVideoInput2 = "Eingang &2";
inline constexpr const char* kVideoInput3 = "Eingang &3";
inline constexpr const char* kVideoMenuOptions = "&Optionen";
inline constexpr const char* kVideoMenuKind = "&Bildtyp";
inline constexpr const char* kVideoGrey = "&Graustufen";
inline constexpr const char* kVideoComposite = "&FBAS";
inline constexpr const char* kVideoSVideo = "&S-Video";
inline constexpr const char* kVideoMenuZoom = "&Zoom";
inline constexpr const char* kVideoZoom6 = "1:&6";
inline constexpr const char* kVideoZoom4 = "1:&4";
inline constexpr const char* kVideoZoom2 = "1:&2";

// Below "Diese Datei kann nicht gelesen werden !": why.
inline constexpr const char* kRefusedUnknownFormat = "Dieses Dateiformat liest Vistarel nicht.";
inline constexpr const char* kRefusedReadFailed =
    "Die Datei lässt sich nicht lesen (fehlt das Leserecht ?).";
inline constexpr const char* kRefusedTruncated = "Die Datei ist zu kurz.";
inline constexpr const char* kRefusedCorrupt = "Die Daten der Datei sind beschädigt.";
inline constexpr const char* kRefusedVariant = "Diese Art des Formats wird nicht unterstützt.";
inline constexpr const char* kRefusedTooLarge = "Das Bild ist zu groß.";

// A number field holding something else ("%1": what it holds).
inline constexpr const char* kNotANumber =
    "»%1« ist keine Zahl. Bitte eine Zahl eingeben, etwa 1,5.";

// Files from outside: the recent-files list, a second start, a drop.
inline constexpr const char* kRecentFilesMenu = "&Zuletzt geöffnet";
inline constexpr const char* kRecentFileGone = "Die Datei %1 gibt es nicht mehr !";

// vistarel --help; a usage error shows the first line.
inline constexpr const char* kProgramUsage = "Aufruf: vistarel [OPTIONEN] [DATEI ...]\n";
inline constexpr const char* kProgramHelp =
    "Aufruf: vistarel [OPTIONEN] [DATEI ...]\n"
    "Bilder bearbeiten und darüber zeichnen.\n"
    "\n"
    "Dateien .TIF .JPG .PNG .GIF .BMP .PCX .PGM .PPM .IMG .MAC .VID öffnet das Programm als\n"
    "Bild, .VMG-Dateien als Grafik. Läuft das Programm schon, übernimmt es die Dateien und\n"
    "kommt nach vorn.\n"
    "\n"
    "Optionen:\n"
    "  -h, --help     diese Hilfe zeigen\n"
    "      --version  die Version zeigen\n"
    "  --             was folgt, sind Dateien, auch wenn sie mit - beginnen\n"
    "Dazu die Optionen von Qt, etwa -platform NAME oder -style NAME.\n"
    "\n"
    "Einstellungen: $XDG_CONFIG_HOME/vistarel/VISTAREL.INI (VISTAREL_CONFIG_DIR nennt einen\n"
    "anderen Ordner).\n";

// The text tool's dialog "Texteingabe".
inline constexpr const char* kTextTitle = "Texteingabe";
inline constexpr const char* kTextAngle = "Winkel";
inline constexpr const char* kTextDegrees = "Grad";
inline constexpr const char* kTextOk = "OK";

// Picture parts: "Bildteil speichern", "Bildteil öffnen", positioning and distortion.
inline constexpr const char* kFourBitPart = "4-Bit Bitmaps lassen sich nicht laden !";
inline constexpr const char* kSavePart = "Bildteil speichern";
inline constexpr const char* kOpenPart = "Bildteil öffnen";
inline constexpr const char* kPlacePart = "Bildteil positionieren";
inline constexpr const char* kDistortMemory =
    "Für diese Operation steht nicht genug Speicher zur Verfügung";

// What the PNG reader reduced, said once in the status band after opening: the parts are
// joined after the prefix with ", ".
inline constexpr const char* kPngNoticePrefix = "PNG: ";
inline constexpr const char* kPngReduced16 = "16 Bit pro Kanal auf 8 Bit reduziert";
inline constexpr const char* kPngAlphaOnWhite = "Transparenz auf Weiß gesetzt";
inline constexpr const char* kPngPaletteAlphaDropped = "Transparenz der Palette nicht übernommen";

}  // namespace vistarel::msg
