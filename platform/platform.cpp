// Anchor for the platform library; each stand-in lives in its own file beside this one.
