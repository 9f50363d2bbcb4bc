// The field that the tests wipe, included as source both by the tests and
// by the programs that they compile, so it names every path in full.

type Log = std::rc::Rc<std::cell::RefCell<Vec<&'static str>>>;

/// A field that records each wipe it receives under its name.
pub struct Probe {
    name: &'static str,
    log: Log,
}

impl wipelet::Wipelet for Probe {
    fn wipelet(&mut self) {
        self.log.borrow_mut().push(self.name);
    }
}

/// A log, and a maker of probes that write to it.
fn probes() -> (Log, impl Fn(&'static str) -> Probe) {
    let log: Log = std::rc::Rc::default();
    let handle = log.clone();
    (log, move |name| Probe {
        name,
        log: handle.clone(),
    })
}
