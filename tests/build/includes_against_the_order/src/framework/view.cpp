// The header is a link in the framework's folder to a diagrams header: the framework does not
// build on the diagrams.
#include "framework/view.h"

int View() { return ClassShape(); }
