// The viewer: the rich text view, the topic browser and printing.
//
// Chief header of vellumora_viewer. RichTextView (viewer/RichTextView.h) shows one RichText in a
// window; HelpWindow (viewer/HelpWindow.h) browses the compiled-in topics with it; PrintDocument
// (viewer/PrintJob.h) prints a RichText through the print dialog.
#pragma once

#include "viewer/HelpWindow.h"
#include "viewer/PrintJob.h"
#include "viewer/RichTextView.h"
