/* A library with nothing in it but its version resource. */
int fake_kernel_marker;
