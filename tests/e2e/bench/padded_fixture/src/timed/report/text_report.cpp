// The text report of the fake tree, which bench/padded pads.
