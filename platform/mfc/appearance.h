// The platform every window is laid out and drawn on, the same on every desktop and in every
// test: the Fusion style with its own palette, the dialog font (Liberation Sans at 8 points on
// 96 dots per inch, that is 11 pixels), and "C" numbers. Dialog templates are written in dialog
// units of that font, so what fits in a test fits on the operator's desktop.
//
//   AfxPreparePlatform();                  // before the QApplication is made
//   QApplication application(argc, argv);
//   AfxPinPlatform();                      // right after
#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>

// Before the QApplication exists: font sizes given in points are drawn at 96 dots per inch
// (unless the operator's environment says otherwise).
void AfxPreparePlatform();
// After the QApplication exists: the style, its palette, the dialog font as the application's
// font, and LC_NUMERIC "C" (Qt adopts the desktop's, and a decimal comma must never reach a
// log, dBASE table or KML file).
void AfxPinPlatform();

// The dialog font: what templates are measured in.
QFont AfxDialogFont();
// The dialog base units of the application's font: the average width of the letters and the
// height of a line, in pixels (a dialog unit is a quarter of the one and an eighth of the other).
QSizeF AfxDialogBaseUnits();
// How wide a top-level window must be for its title bar to show `caption` whole, drawn from
// `font`: window managers draw titles in bold beside the window's picture and buttons.
int AfxCaptionWidthNeeded(const QFont& font, const QString& caption);
