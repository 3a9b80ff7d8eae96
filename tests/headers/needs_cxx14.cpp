// Compiles only as C++14 or later: a deduced return type.
auto deduced() { return 1; }
