// A plug-in that takes what it needs from the libraries loaded before it, as an interpreter's
// extension modules take the interpreter's functions.

extern "C" int platform_test_twice(int value);

extern "C" int platform_test_four_times(int value)
{
    return platform_test_twice(platform_test_twice(value));
}
