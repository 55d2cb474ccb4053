// Shared helpers of the test programs (headless GL context, temporary folders).
