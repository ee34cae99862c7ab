/*
 * Declares main after including defs.h, which needs the inc directory on the include path.
 */
#include "defs.h"
int main(void);
#error main() is not written yet
