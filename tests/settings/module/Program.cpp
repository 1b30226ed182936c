// A program with a version record of its own, read by the tests of program records.
int main() {
    return 0;
}
