const Elv = window.Elv;
