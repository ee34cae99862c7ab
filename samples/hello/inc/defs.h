/* Defines one string macro and emits a compile-time warning wherever it is included. */
#define GREETING "hello"
#warning GREETING is not final
