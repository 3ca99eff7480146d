// Placeholder: tests of the window under the user locale.
