// Entry point of tt_dos; the start-up order lives with the command line and the session frame.
int main() { return 0; }
