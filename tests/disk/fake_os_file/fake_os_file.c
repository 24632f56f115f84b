/* A library with nothing in it but its version resource. */
int fake_os_file_marker;
