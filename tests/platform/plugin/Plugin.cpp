// A library that a test loads as a program loads a plug-in.

extern "C" int platform_test_twice(int value)
{
    return 2 * value;
}
