/*
 * The single function here has an empty body, so calling it changes nothing.
 */
#include "editor/shell/placeholders.h"

void zServerUpdateTest() {}
