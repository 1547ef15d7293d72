// The window toolkit: controls, windows, bars, scroll bar, tree, splitter, timers, clipboard,
// cursors, image lists, translation lookup and start-up, over Qt 6 Widgets. Include this one
// header; the others hold the details:
//
//   toolkit/Application.h  RunApplication, command line, desktop settings, Zx/Zy, work area,
//                          LaunchWebBrowser, ErrorBox, user log
//   toolkit/Ctrl.h         Ctrl, frames (CtrlFrame, NullFrame, ViewFrame, FrameCtrl)
//   toolkit/TopWindow.h    TopWindow: title, icons, modal Run/Break, Close, pop-ups
//   toolkit/Bar.h          Bar builder, MenuBar, ToolBar, StatusBar, pop-up menus
//   toolkit/ScrollBar.h    ScrollBar with the vertical keys and the wheel
//   toolkit/ScrollArea.h   ScrollArea: a larger control shown through a scrolling view
//   toolkit/TreeCtrl.h     TreeCtrl
//   toolkit/Splitter.h     Splitter
//   toolkit/Controls.h     Label, Button, EditField
//   toolkit/TabBar.h       TabBar (a row of tabs docked on top)
//   toolkit/ListCtrl.h     ListCtrl (a list of items of a few lines)
//   toolkit/Timer.h        SetTimeCallback / KillTimeCallback
//   toolkit/Clipboard.h    plain text, Unicode and 8-bit
//   toolkit/Cursors.h      ArrowCursor, HandCursor, IBeamCursor
//   toolkit/ImageList.h    named image lists (CMake: vellumora_image_list)
//   toolkit/Keys.h         key codes and their translation from Qt
//   toolkit/Translate.h    t_ and the table of interface texts
//
// Drawing goes through draw/Draw.h; a control's Paint receives a PainterDraw over the widget,
// whose IsPainting answers for the region being repainted.
#pragma once

#include "draw/Draw.h"
#include "toolkit/Application.h"
#include "toolkit/Bar.h"
#include "toolkit/Clipboard.h"
#include "toolkit/Controls.h"
#include "toolkit/Ctrl.h"
#include "toolkit/Cursors.h"
#include "toolkit/ImageList.h"
#include "toolkit/Keys.h"
#include "toolkit/ListCtrl.h"
#include "toolkit/ScrollArea.h"
#include "toolkit/ScrollBar.h"
#include "toolkit/Splitter.h"
#include "toolkit/TabBar.h"
#include "toolkit/Timer.h"
#include "toolkit/TopWindow.h"
#include "toolkit/Translate.h"
#include "toolkit/TreeCtrl.h"
