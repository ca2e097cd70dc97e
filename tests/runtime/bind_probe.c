/* A small shared library for the binder's tests. */
int BindProbeAnswer(void) { return 42; }
