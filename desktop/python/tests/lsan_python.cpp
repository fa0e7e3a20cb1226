// The leak checker's suppressions for this test program, which starts the embedded interpreter.
//
// Reason: the interpreter is initialised once and never finalised (it lives as long as the
// program), and numpy's and CPython's start-up keep objects (code objects of extension modules,
// cached tuples) that are reached only through places the leak checker does not search. The
// amount is the same whatever the tests run, a few kilobytes from start-up; what our own code
// allocates is still checked (the C++ side), and the Python references our code takes are held
// by owning holders.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpython3.11.so\n"
           "leak:_multiarray_umath\n";
}
